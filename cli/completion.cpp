// The bash completion of benri-cli, written from the command table at build
// time: the commands, each one's long options, the values an option takes
// from a list, the files an option or an operand names.
#include "options.h"

namespace benri::cli {
namespace {

// Joins with single spaces, for compgen word lists and the options variable; a word that held a
// space would split into two completions there.
std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// "-o|--output", as a case pattern.
std::string pattern(const OptionSummary &option)
{
    std::string names;
    // An option with no letter gives just "--name".
    if (option.shortName)
        names = std::string("-") + option.shortName + "|";
    return names + "--" + option.longName;
}

} // namespace

// The script is one bash function: at the first word it offers the commands, --help and --version;
// after that it switches on the command in words[1], and inside that on the previous word to
// complete an option's value.
std::string BashCompletion()
{
    const std::vector<CommandSummary> commands = CommandSummaries();
    std::vector<std::string> first;
    for (const CommandSummary &command : commands)
        first.push_back(command.name);
    first.push_back("--help");
    first.push_back("--version");

    std::string script =
        "# bash completion for benri-cli, made from its command table when it was built\n"
        "_benri_cli()\n"
        "{\n"
        "    local cur prev words cword\n"
        "    _init_completion || return\n"
        "\n"
        "    if [[ $cword -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W \"" + joined(first) + "\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "\n"
        "    local options files=\n"
        "    case ${words[1]} in\n";
    for (const CommandSummary &command : commands) {
        std::vector<std::string> longNames;
        std::string values;
        for (const OptionSummary &option : command.options) {
            longNames.push_back("--" + option.longName);
            if (!option.takesValue)
                continue;
            // Only options that take a value get a case entry on $prev; one with neither choices
            // nor file endings gets an entry that just returns, so nothing is offered while such a
            // value is typed.
            values += "                " + pattern(option) + ")\n";
            if (!option.choices.empty())
                values += "                    COMPREPLY=($(compgen -W \"" + joined(option.choices) + "\" -- \"$cur\"))\n";
            else if (!option.files.empty())
                values += "                    _filedir '@(" + option.files + ")'\n";
            // The return keeps the value being typed from also being offered the command's options
            // or files below.
            values += "                    return\n"
                      "                    ;;\n";
        }
        script += "        " + command.name + ")\n";
        if (!values.empty())
            script += "            case $prev in\n" + values + "            esac\n";
        script += "            options=\"" + joined(longNames) + "\"\n";
        if (command.fileOperands)
            script += "            files=1\n";
        script += "            ;;\n";
    }
    // An unknown command in words[1] falls into *) and gets nothing; otherwise a word starting
    // with "-" is offered the command's long options, and any other word a file only where the
    // command takes file operands.
    script +=
        "        *)\n"
        "            return\n"
        "            ;;\n"
        "    esac\n"
        "\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    [[ $files ]] && _filedir\n"
        "} &&\n"
        "    complete -F _benri_cli benri-cli\n";
    return script;
}

} // namespace benri::cli
