// tlvtool_docs: makes the parts of tlvtool's manual page and of its bash
// completion that name commands and options, from the commands' table
// (ToolCommand.h), so that they are written in one place. The build runs it:
//
//   tlvtool_docs manual TEMPLATE OUT       the manual page (Markdown)
//   tlvtool_docs completion TEMPLATE OUT   the bash completion
//
// A template is the hand-written text with lines that say what goes there:
// "@tlvtool synopsis@" (every form of every command, for SYNOPSIS),
// "@tlvtool command NAME@" (a command's heading in COMMANDS), "@tlvtool
// options NAME@" (its options) and "@tlvtool completion tables@". Before
// writing anything it checks the table against what each command declares
// to CLI11, so that a command never takes an option its help, its manual
// and its completion do not name.
#include "ToolCommand.h"

#include "safefile/FileReplacement.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace talvor;

namespace {

// Reports through an exception that main catches, prints after "tlvtool_docs: " and turns into
// exit status 1. As it never returns, a caller may use what it has just tested without an else
// branch, as CommandNamed does with its pointer.
[[noreturn]] void Refuse(const std::string& what)
{
    throw std::runtime_error(what);
}

// Splits at white space, newlines included. A run of blanks counts as one separator, so no word is
// ever empty and blank text gives an empty list; Manual counts on this when it asks for a word's
// last character.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// "-o,--output" as its names.
std::vector<std::string> NamesOf(const ToolOption& option)
{
    std::vector<std::string> names;
    std::string names_text = option.Names;
    // The end of the text closes the last name as a comma would. "-o,--output" has 11 characters:
    // the comma at 2 gives "-o" and from = 3, then no comma is found, so end 11 gives "--output"
    // and from = 12 stops the loop.
    for (std::size_t from = 0; from <= names_text.size();) {
        const std::size_t comma = std::min(names_text.find(',', from), names_text.size());
        names.push_back(names_text.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

// A synopsis on one line, as the manual and the completion read it.
std::string Joined(const char* synopsis)
{
    std::string line = synopsis;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    return line;
}

// Compares whole names, dashes included, and gives the first match in table order or nullptr. The
// pointer leads into the command's own table, so CheckForms can use it as the option's identity.
const ToolOption* OptionNamed(const ToolCommand& command, const std::string& name)
{
    for (const ToolOption& option : command.Options)
        for (const std::string& one : NamesOf(option))
            if (one == name)
                return &option;
    return nullptr;
}

// What the command declares to CLI11 must be what the table says: the same
// options under the same names, taking a value or not as the table has it.
void CheckDeclared(const ToolCommand& command)
{
    const std::string where = std::string("tlvtool ") + command.Name + ": ";
    // A scratch parser that only collects the declarations. What Declare returns to run the
    // command is dropped, so no command runs here.
    CLI::App app;
    command.Declare(app);
    std::set<std::string> declared;
    for (const CLI::Option* option : app.get_options()) {
        // The help flag comes from CLI11 itself, and purely positional arguments have no dashed
        // name the table could list; CheckForms deals with arguments.
        if (option == app.get_help_ptr() || !option->nonpositional())
            continue;
        // CLI11 keeps names without their dashes, so the table's spelling is rebuilt, short names
        // before long ones: "o" and "output" become "-o,--output". A table entry written
        // "--output,-o" is refused, because whole strings are compared.
        std::string names;
        for (const std::string& name : option->get_snames())
            names += (names.empty() ? "-" : ",-") + name;
        for (const std::string& name : option->get_lnames())
            names += (names.empty() ? "--" : ",--") + name;
        declared.insert(names);
        // The first name finds the entry; comparing the full text then catches an alias that only
        // one side has.
        const ToolOption* listed = OptionNamed(command, names.substr(0, names.find(',')));
        if (!listed || listed->Names != names)
            Refuse(where + "declares " + names + ", which its table of options does not list so");
        // A maximum of 0 values means a flag, as a null Value does in the table. An option whose
        // value may be left out has a maximum above 0 and so counts as taking one.
        if ((listed->Value == nullptr) != (option->get_expected_max() == 0))
            Refuse(where + names + (listed->Value ? " is declared a flag, but its table gives it a value"
                                                   : " is declared with a value, but its table lists a flag"));
    }
    // The other direction: the loop above starts from the declarations and cannot see an entry
    // that was never declared.
    for (const ToolOption& option : command.Options)
        if (!declared.count(option.Names))
            Refuse(where + "its table lists " + option.Names + ", which it does not declare");
}

// Each form's synopsis names options of the command only, all of them
// between the forms, and as many arguments as the completion has kinds for.
void CheckForms(const ToolCommand& command)
{
    const std::string where = std::string("tlvtool ") + command.Name + ": ";
    // Emptiness is tested first, since front() needs an element. Manual later takes this first
    // form for the command's heading without testing again.
    if (command.Forms.empty() || command.Forms.front().Option)
        Refuse(where + "its first form must be the plain one, without an option");
    // Gathered over all the forms, so an option passes the check at the end if any one synopsis
    // names it.
    std::set<const ToolOption*> named;
    for (const ToolForm& form : command.Forms) {
        if (form.Option && !OptionNamed(command, form.Option))
            Refuse(where + "a form is called by " + form.Option + ", which is not one of its options");
        std::vector<std::string> arguments;
        const std::vector<std::string> words = Words(Joined(form.Synopsis));
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::string word = words[i];
            // Brackets are stripped only at the ends of a word: "[-o" becomes "-o", while
            // "[FILE]..." becomes "FILE]..." and keeps the dots that mark it as repeating.
            while (!word.empty() && (word.front() == '[' || word.front() == '('))
                word.erase(0, 1);
            while (!word.empty() && (word.back() == ']' || word.back() == ')'))
                word.pop_back();
            // A bracket standing alone is empty by now, and "|" only separates alternatives.
            if (word.empty() || word == "|")
                continue;
            if (word.front() != '-') {
                arguments.push_back(word);
                continue;
            }
            const ToolOption* option = OptionNamed(command, word);
            if (!option)
                Refuse(where + "its synopsis \"" + Joined(form.Synopsis) + "\" names " + word
                       + ", which is not one of its options");
            named.insert(option);
            // The value must be the next word of the synopsis. In "[-o FILE] FILE..." the first
            // FILE is skipped here, and only "FILE..." counts as an argument.
            if (option->Value)
                ++i; // its value
        }
        const std::vector<std::string> kinds = Words(form.Arguments);
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            std::string kind = kinds[k];
            // "map..." is the kind "map", repeating. A bare "..." is too short to count as
            // repeating and is refused below as an unknown kind.
            const bool repeats = kind.size() > 3 && kind.compare(kind.size() - 3, 3, "...") == 0;
            if (repeats)
                kind.resize(kind.size() - 3);
            if ((kind != "map" && kind != "png" && kind != "-") || (repeats && k + 1 != kinds.size()))
                Refuse(where + "its arguments \"" + form.Arguments + "\" hold " + kinds[k]
                       + "; the kinds are map, png and -, and only the last may repeat (...)");
        }
        const auto repeated = [](const std::string& word) {
            return word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0;
        };
        // The counts are compared first, so when kinds has a last element, arguments has one too.
        // "[-o FILE] FILE..." with the kinds "map..." passes: one of each, both repeating.
        if (kinds.size() != arguments.size() || (!kinds.empty() && repeated(kinds.back()) != repeated(arguments.back())))
            Refuse(where + "its synopsis \"" + Joined(form.Synopsis) + "\" and its arguments \"" + form.Arguments
                   + "\" do not match one to one");
    }
    // Runs after the last form, when the set of named options is complete. A null File means that
    // the table gives no file kind for the value.
    for (const ToolOption& option : command.Options) {
        if (!named.count(&option))
            Refuse(where + "no synopsis names " + option.Names);
        if (option.File && std::string(option.File) != "png" && std::string(option.File) != "dir")
            Refuse(where + option.Names + "'s value is a file of the kind " + option.File
                   + "; the kinds are png and dir");
    }
}

// A synopsis in the manual's Markdown: options and literal words bold,
// names of values italic, "FILE..." with the dots plain.
std::string Markdown(const std::string& text)
{
    // The cast matters: isalnum is undefined for a negative char, which a byte outside ASCII can
    // be.
    const auto inWord = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // Brackets, blanks, commas and bars are copied unchanged and end a word, so "X,Y" is
        // marked up as two names: "*X*,*Y*".
        if (!inWord(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && inWord(text[end]))
            ++end;
        // Trailing dots are left out of the markup. For "FILE..." end is 7 and wordEnd 4, which
        // gives "*FILE*...". Dots inside a word stay part of it.
        std::size_t wordEnd = end;
        while (wordEnd > i && text[wordEnd - 1] == '.')
            --wordEnd;
        const std::string word = text.substr(i, wordEnd - i);
        if (word.empty()) { // "]...": the dots alone
            out += text.substr(i, end - i);
            i = end;
            continue;
        }
        // One capital letter makes a word the name of a value, unless it starts with a dash: "[-o
        // FILE]" becomes "[**-o** *FILE*]".
        bool named = false;
        for (const char c : word)
            named = named || std::isupper(static_cast<unsigned char>(c));
        out += (word.front() != '-' && named ? "*" + word + "*" : "**" + word + "**") + text.substr(wordEnd, end - wordEnd);
        i = end;
    }
    return out;
}

const ToolCommand& CommandNamed(const std::string& name, const std::string& line)
{
    const ToolCommand* command = FindCommand(name);
    if (!command)
        Refuse("the template's line \"" + line + "\" names no command");
    return *command;
}

// Writes each option as an item of a Markdown definition list: the label on its own line, then its
// text. A blank line goes before each item but the first.
std::string ManualOptions(const ToolCommand& command)
{
    std::string text;
    for (const ToolOption& option : command.Options) {
        std::string label = OptionNames(option);
        if (option.Value)
            label += std::string(" ") + option.Value;
        text += (text.empty() ? "" : "\n") + Markdown(label) + "\n";
        std::string paragraph = option.Manual;
        // The first line gets the ":   " that opens the definition; later ones are indented by
        // four to stay inside it. "a\nb" gives ":   a" and "    b". A newline at the very end adds
        // no line, since from then equals the size.
        for (std::size_t from = 0, line = 0; from < paragraph.size(); ++line) {
            const std::size_t end = std::min(paragraph.find('\n', from), paragraph.size());
            text += (line == 0 ? ":   " : "    ") + paragraph.substr(from, end - from) + "\n";
            from = end + 1;
        }
    }
    return text;
}

// Copies the template line by line and replaces the lines that begin with "@tlvtool". Such a line
// is either understood or refused, so a misspelt one cannot end up in the page as text. An
// indented one does not begin with the marker and is copied.
std::string Manual(const std::vector<std::string>& lines)
{
    std::string text;
    // How often the template placed each command's heading and options, checked once all lines are
    // read.
    std::map<std::string, int> headings, optionLists;
    for (const std::string& line : lines) {
        const std::vector<std::string> words = Words(line);
        if (line.rfind("@tlvtool", 0) != 0) {
            text += line + "\n";
        } else if (line == "@tlvtool synopsis@") {
            // One paragraph a form.
            bool first = true;
            for (const ToolCommand* command : ToolCommands())
                for (const ToolForm& form : command->Forms) {
                    if (!first)
                        text += "\n";
                    first = false;
                    text += "**tlvtool ";
                    text += command->Name;
                    text += "** " + Markdown(Joined(form.Synopsis)) + "\n";
                }
        } else if (words.size() == 3 && words[1] == "command" && words[2].back() == '@') {
            // The closing "@" is part of the third word and is cut off before the lookup: "merge@"
            // becomes "merge".
            const ToolCommand& command = CommandNamed(words[2].substr(0, words[2].size() - 1), line);
            ++headings[command.Name];
            text += std::string("### tlvtool ") + command.Name + " " + Joined(command.Forms.front().Synopsis) + "\n";
        } else if (words.size() == 3 && words[1] == "options" && words[2].back() == '@') {
            const ToolCommand& command = CommandNamed(words[2].substr(0, words[2].size() - 1), line);
            if (command.Options.empty())
                Refuse("the template's line \"" + line + "\" lists the options of a command that has none");
            ++optionLists[command.Name];
            text += ManualOptions(command);
        } else {
            Refuse("the template's line \"" + line + "\" says nothing the manual knows");
        }
    }
    // Catches a command added to the table but not to the template, as well as one placed twice.
    // Indexing the map gives 0 for a name never counted, so the message can state the number
    // found.
    for (const ToolCommand* command : ToolCommands()) {
        if (headings[command->Name] != 1)
            Refuse(std::string("the template must have one line \"@tlvtool command ") + command->Name + "@\", not "
                   + std::to_string(headings[command->Name]));
        // A command without options needs no options line, and the loop above refuses one that is
        // there.
        if (!command->Options.empty() && optionLists[command->Name] != 1)
            Refuse(std::string("the template must have one line \"@tlvtool options ") + command->Name + "@\", not "
                   + std::to_string(optionLists[command->Name]));
    }
    return text;
}

// The tables the completion's function reads (data/tlvtool.bash-completion.in
// says what they hold).
std::string CompletionTables()
{
    // Rows of three bash arrays. A plain form's key in the first is the command's name alone; a
    // form called by an option has that option after it, with a space between.
    std::string arguments, options, values;
    std::map<std::string, std::string> fileKinds;
    for (const ToolCommand* command : ToolCommands()) {
        for (const ToolForm& form : command->Forms)
            arguments += std::string("    [") + command->Name + (form.Option ? std::string(" ") + form.Option : "")
                         + "]=\"" + form.Arguments + "\"\n";
        std::string names;
        for (const ToolOption& option : command->Options)
            for (const std::string& name : NamesOf(option)) {
                // A "=" after a name marks an option that takes a value: "-o,--output" with one
                // becomes "-o= --output=".
                names += (names.empty() ? "" : " ") + name + (option.Value ? "=" : "");
                if (!option.File)
                    continue;
                // The values table is keyed by the option's name without its command, so the map
                // spans all commands. emplace leaves an existing entry alone: the same kind again
                // adds no second row, and a different kind is refused.
                const auto [known, added] = fileKinds.emplace(name, option.File);
                if (added)
                    values += "    [" + name + "]=" + option.File + "\n";
                else if (known->second != option.File)
                    Refuse(name + "'s value is a file of the kind " + known->second + " in one command and "
                           + option.File + " in another; the completion knows one kind for each name");
            }
        options += std::string("    [") + command->Name + "]=\"" + names + "\"\n";
    }
    // -A makes the arrays associative. -g keeps them global even when the completion file is
    // loaded from inside a function, where a plain declare would make them local.
    return "declare -gA _tlvtool_arguments=(\n" + arguments + ")\ndeclare -gA _tlvtool_options=(\n" + options
           + ")\ndeclare -gA _tlvtool_values=(\n" + values + ")\n";
}

// Replaces one marker line, which must match in full: with a blank after it, it is refused as
// unknown. The count makes sure the tables are there, and only once.
std::string Completion(const std::vector<std::string>& lines)
{
    std::string text;
    int tables = 0;
    for (const std::string& line : lines) {
        if (line == "@tlvtool completion tables@") {
            text += CompletionTables();
            ++tables;
        } else if (line.rfind("@tlvtool", 0) == 0) {
            Refuse("the template's line \"" + line + "\" says nothing the completion knows");
        } else {
            text += line + "\n";
        }
    }
    if (tables != 1)
        Refuse("the template must have one line \"@tlvtool completion tables@\", not " + std::to_string(tables));
    return text;
}

// Returns the lines without their newlines. Manual and Completion add one to each line they copy,
// so the output ends with a newline even if the template does not.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Refuse("cannot read \"" + path + "\": " + std::strerror(errno));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // getline stops in the same way at the end of the file and at a read error; only bad() tells
    // them apart, and without it a half-read template would pass for a whole one.
    if (in.bad())
        Refuse("cannot read \"" + path + "\"");
    return lines;
}

// Gets the complete text, so nothing is opened for writing while the text can still be refused.
// The notes from Replace are printed as warnings and leave the exit status at 0.
void WriteFile(const std::string& path, const std::string& text)
{
    FileReplacement file(path, "write");
    file.Write(text);
    file.Finish();
    for (const std::string& note : file.Replace())
        std::fprintf(stderr, "tlvtool_docs: warning: %s\n", note.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 3 || (args[0] != "manual" && args[0] != "completion")) {
        std::fprintf(stderr, "usage: tlvtool_docs manual|completion TEMPLATE OUT\n");
        return 1;
    }
    try {
        // Every command is checked before the template is read, whichever output is asked for.
        // Manual and CompletionTables rely on it: they take the first form and write the kinds
        // without checking them.
        for (const ToolCommand* command : ToolCommands()) {
            CheckDeclared(*command);
            CheckForms(*command);
        }
        const std::vector<std::string> lines = ReadLines(args[1]);
        // The text is made in full before WriteFile is entered, so a refused template leaves OUT
        // as it was.
        WriteFile(args[2], args[0] == "manual" ? Manual(lines) : Completion(lines));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tlvtool_docs: %s\n", error.what());
        return 1;
    }
    return 0;
}
