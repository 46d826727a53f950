#include "messages.h"

#include "numbers.h"
#include "option_problem.h"
#include "platform_paths.h"

namespace tovrane::cli {

/* The whole message, NUL bytes and all (printf's %s would stop at the first). */
void Say(const std::string &message)
{
    base::WriteMessage(stderr, "tovrane-rate: " + message + "\n");
}

int BadInput(const std::string &message)
{
    Say(message);
    base::WriteMessage(stderr, "Try 'tovrane-rate --help'.\n");
    return kExitBadInput;
}

std::string ModuleDescription(const Module &module, bool given)
{
    const std::string dir = ExecutableDirectory();
    if (!given && !dir.empty() && module.path() == dir + kModuleFileName) {
        return std::string(kModuleFileName) + " (beside tovrane-rate)";
    }
    return module.FilePath();
}

} // namespace tovrane::cli
