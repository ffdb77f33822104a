// random_input_session: long random-input sessions with the event-loop watchdog, one per seed, for
// a person to run on a loaded machine (never in CI). From src/, under an X display:
//   ../build/tests/random_input_session --seeds=1,2 --minutes=10 [--mesh=FILE] [--large] [--log]
//     [--backtrace-after=SECONDS] [--actions=N]
// --large offers the open dialogs every data file, the 65 538-vertex sphere too. Every gap of the
// event loop over 2 s is printed as it ends, with the actions it spans and how long of it no progress
// dialog moved; the summary names the longest gap per seed.
#include "gui/RandomInputSession.h"

#include <cstring>

namespace {

struct Options {
    std::vector<unsigned> seeds{1};
    double minutes = 0.0;
    int actions = 0;
    std::string mesh;
    bool large = false;
    bool log = false;
    double backtraceAfter = 60.0;
};

Options options;

// The value of "--name=value", or null.
const char* valueOf(const char* argument, const char* name)
{
    const size_t length = std::strlen(name);
    return std::strncmp(argument, name, length) == 0 && argument[length] == '=' ? argument + length + 1 : nullptr;
}

bool parse(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (const char* v = valueOf(a, "--seeds")) {
            options.seeds.clear();
            for (const wxString& seed : wxSplit(v, ','))
                options.seeds.push_back(static_cast<unsigned>(std::stoul(seed.ToStdString())));
        } else if (const char* v = valueOf(a, "--minutes"))
            options.minutes = std::stod(v);
        else if (const char* v = valueOf(a, "--actions"))
            options.actions = std::stoi(v);
        else if (const char* v = valueOf(a, "--mesh"))
            options.mesh = std::filesystem::absolute(v).string();
        else if (const char* v = valueOf(a, "--backtrace-after"))
            options.backtraceAfter = std::stod(v);
        else if (std::strcmp(a, "--large") == 0)
            options.large = true;
        else if (std::strcmp(a, "--log") == 0)
            options.log = true;
        else {
            std::fprintf(stderr, "random_input_session: unknown argument %s\n", a);
            return false;
        }
    }
    if (options.minutes <= 0.0 && options.actions <= 0) {
        std::fprintf(stderr, "random_input_session: give --minutes or --actions\n");
        return false;
    }
    return true;
}

} // namespace

// One session of a seed, registered once the arguments are read.
class LongSession : public RandomInputSession {
public:
    explicit LongSession(unsigned seed) : seed(seed) {}

    void TestBody() override
    {
        SessionSettings settings;
        settings.seed = seed;
        settings.seconds = options.minutes * 60.0;
        settings.actions = options.actions;
        settings.mesh = options.mesh;
        settings.files = dataFiles(options.large ? UINTMAX_MAX : 1 << 20);
        settings.logActions = options.log;
        settings.backtraceAfterSeconds = options.backtraceAfter;
        const SessionReport report = runSession(settings);
        std::printf("seed %u: %d actions in %.0f s, %zu gaps over %.0f s; the longest %.2f s (%.2f s without "
                    "progress) from \"%s\" to \"%s\"\n",
                    seed, report.actions, report.seconds, report.gaps.size(), settings.gapBoundSeconds,
                    report.longest.seconds, report.longest.uncoveredSeconds, report.longest.firstAction.c_str(),
                    report.longest.lastAction.c_str());
        for (const EventLoopWatchdog::Gap& gap : report.gaps)
            EXPECT_LE(gap.uncoveredSeconds, settings.gapBoundSeconds)
                << "held " << gap.seconds << " s from \"" << gap.firstAction << "\" to \"" << gap.lastAction << "\"";
    }

private:
    unsigned seed;
};

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!parse(argc, argv))
        return 2;
    for (const unsigned seed : options.seeds)
        ::testing::RegisterTest("LongSession", ("Seed" + std::to_string(seed)).c_str(), nullptr, nullptr, __FILE__,
                                __LINE__, [seed]() -> RandomInputSession* { return new LongSession(seed); });
    return RUN_ALL_TESTS();
}
