#include "app/entry.h"

#include "lang/language.h"

namespace uledger {

StartOutcome StartWithoutWindow(const ArgumentList& arguments) {
    // The template is written from the program's own texts, so no language
    // file is loaded first.
    if (arguments.FindArgument(u"/savelangfile") >= 0) {
        WriteLanguageTemplate();
        return StartOutcome::Finished;
    }
    LoadLanguageFile();
    if (arguments.FindArgument(u"/deleteregkey") >= 0)
        return StartOutcome::Finished;
    return StartOutcome::OpenWindow;
}

}  // namespace uledger
