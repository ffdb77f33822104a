// How the OpenMP threads of every program linking the math library wait for work.

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr char waitPolicyName[] = "OMP_WAIT_POLICY=";
char passiveWaitPolicy[] = "OMP_WAIT_POLICY=passive";

// Threads that run out of work sleep at once instead of spinning: when other processes keep
// cores busy, spinning threads take the time the threads still working on a pass need, and all
// threads ended up slower than half of them. OpenMP reads the setting from the environment when
// its library loads, before any code of the program runs, and the C library drops what is set
// before it starts; so a program started without the setting starts itself again with it, as its
// first act. A setting the user made is kept; where the restart fails, the program runs on.
void sleepWhenIdle(int, char** argv, char** env)
{
    size_t count = 0;
    for (; env[count]; ++count) {
        if (std::strncmp(env[count], waitPolicyName, sizeof waitPolicyName - 1) == 0)
            return;
    }
    char** withPolicy = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
    if (!withPolicy)
        return;
    std::memcpy(withPolicy, env, count * sizeof(char*));
    withPolicy[count] = passiveWaitPolicy;
    withPolicy[count + 1] = nullptr;
    execve("/proc/self/exe", argv, withPolicy);
    std::free(withPolicy);
}

} // namespace

// The link keeps this entry in every program that links the math library (src/CMakeLists.txt).
extern "C" {
__attribute__((section(".preinit_array"), used)) void (*veltraneOpenMPWaitPolicy)(int, char**, char**) = sleepWhenIdle;
}
