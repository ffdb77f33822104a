// The program's entry point: the toolkit's, given the program name only, so the program parses
// no arguments (as its Windows entry point passes no command line).
#include "gui/wxQuonApp.h"

wxIMPLEMENT_APP_NO_MAIN(wxQuonApp);

int main(int, char** argv)
{
    int argc = 1;
    char* programOnly[] = {argv[0], nullptr};
    return wxEntry(argc, programOnly);
}
