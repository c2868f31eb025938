// new: a map of a given size, floor ringed by indestructible walls.
#include "ToolCommand.h"

#include "mapfile/MapFileSave.h"
#include "mapfile/MapNames.h"
#include "ToolSupport.h"

#include <CLI/CLI.hpp>

#include <memory>

namespace talvor {

namespace {

// Used for the command table and every usage message, so the two cannot differ.
const char* const Name = "new";

// Holds the arguments as typed; RunNew checks them. The default name must agree with the one the
// help for --name gives.
struct NewArguments {
    std::vector<std::string> Positional; // WIDTH HEIGHT OUT
    std::string Name = "Name";
    bool CaptureTheFlag = false;
    std::vector<std::string> Textures; // in list order
};

// Checks the names, the argument count and the size before anything is written, and stops at the
// first fault it finds.
int RunNew(const NewArguments& args)
{
    // Empty when the name would survive being saved and read again, else the reason it would not.
    const std::string why = WhyNameWillNotReadBack(args.Name);
    if (!why.empty())
        return UsageFailure(Name, "the map name must be one word of 1 to 255 bytes without white space (" + why + ")");
    // Each texture is named as Texture > Add names a file picked: without its
    // folder, and only if a map file keeps the name as it is.
    TextureList textures;
    // Names are added in the order given, and one given twice is listed twice.
    for (const std::string& file : args.Textures) {
        // For textures/rock.bmp this gives rock.bmp, and it is the shortened name that is checked
        // and stored.
        const std::string texture = TextureNameOfFile(file);
        const std::string whyNot = WhyNameWillNotReadBack(texture);
        // The shortened name is added to the message only when it differs from what was typed.
        if (!whyNot.empty())
            return UsageFailure(Name, "cannot add the texture \"" + file + "\": a map file could not keep its name"
                                          + (texture == file ? "" : " \"" + texture + "\"") + ", as " + whyNot);
        textures.push_back(texture);
    }
    const std::vector<std::string>& positional = args.Positional;
    if (positional.size() != 3)
        return UsageFailure(Name, "new takes WIDTH HEIGHT OUT");
    std::int32_t width = 0, height = 0;
    // Each must parse on its own; HEIGHT is not looked at once WIDTH has failed.
    if (!ParseExtent(positional[0], width) || !ParseExtent(positional[1], height))
        return UsageFailure(Name, "WIDTH and HEIGHT must be whole numbers from 1 to 9999");
    // Failures in the save are reported as a refusal to make the file named by OUT, and become the
    // exit status.
    return RefuseOnFailure({"make", positional[2]}, [&] {
        // The view is built from args and the local texture list, both of which live until the
        // save returns. Its notes are shown as warnings and do not change the status.
        Warn(SaveNewMapToPath(positional[2], NewMapView{args.Name, textures, args.CaptureTheFlag}, width, height).Notes);
        return int{Success};
    });
}

CommandRun Declare(CLI::App& command)
{
    // Shared with the returned function, because the options write into this object during
    // parsing, after Declare has returned.
    auto args = std::make_shared<NewArguments>();
    command.add_option("ARGUMENTS", args->Positional);
    command.add_option("--name", args->Name);
    command.add_flag("--ctf", args->CaptureTheFlag);
    // One name each time it is given: a name never takes the arguments after it.
    command.add_option("--texture", args->Textures)->allow_extra_args(false);
    return [args] { return RunNew(*args); };
}

// The words after the form stand for the positional arguments: two that are not files, then the
// map.
const ToolForm Forms[] = {
    {"WIDTH HEIGHT OUT [--name NAME] [--ctf] [--texture NAME]...", "- - map"},
};

// An option with no value name, such as --ctf, is a flag and must be declared with add_flag. The
// table is kept apart from Declare, so a change to one needs the same in the other.
const ToolOption Options[] = {
    {"--name", "NAME", nullptr,
     "the map's name, one word of 1 to 255 bytes\n"
     "(default \"Name\")",
     "The map's name, one word of 1 to 255 bytes without white space. The\n"
     "default is **Name**."},
    {"--ctf", nullptr, nullptr,
     "make it a capture-the-flag map",
     "Make it a capture-the-flag map."},
    {"--texture", "NAME", nullptr,
     "add NAME to the texture list as Texture > Add does: the\n"
     "file's name without its folder (textures/rock.bmp as\n"
     "rock.bmp), one word of 1 to 255 bytes; repeat it for\n"
     "more, in list order. Every cell uses the first.",
     "Add *NAME* to the map's texture list, as the editor's Texture, Add adds a\n"
     "file: its name without the folder (**textures/rock.bmp** as **rock.bmp**),\n"
     "which must be one word of 1 to 255 bytes. Given several times, the names\n"
     "are listed in that order; every cell of the new map uses the first."},
};

const char* const Summary =
    "Write a new map of WIDTH x HEIGHT cells (1 to 9999 each): floor ringed by\n"
    "indestructible walls.";

} // namespace

const ToolCommand NewCommand = {Name, Forms, Summary, Options, "", Declare};

} // namespace talvor
