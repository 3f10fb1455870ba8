/*
 * Builds the command line of vesker-cli, parses it and turns the outcome into an exit status. The
 * global options are bound to one GlobalOptions object, which is handed to each subcommand's
 * registration together with rc. The command word is checked before CLI11 parses anything, so that
 * an unknown command gets a message listing the known ones. Past that check, each way out goes
 * through FinishOutput, so a failed write to stdout can still change the status.
 */
#include "cli/cli_app.h"

#include <cstring>
#include <iostream>

#include "cli/cli_common.h"
#include "cli/progress_line.h"

namespace vesker::cli {

namespace {

// The first word that is no option nor an option's value: the command the user meant.
const char* CommandWord(int argc, char** argv)
{
    // The global options whose value is a separate word. In "--codepage 850 scan" the 850 is
    // stepped over and "scan" is returned; "--codepage=850" is a single word, matches neither
    // entry and skips nothing. A new global option that takes a value belongs here too, or its
    // value would be taken for the command.
    static const char* const kTakesValue[] = {"--fat-timezone", "--codepage"};
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-') {
            for (const char* o : kTakesValue)
                if (std::strcmp(a, o) == 0)
                    ++i;
            continue;
        }
        return a;
    }
    return nullptr;
}

} // namespace

// The order matters: the subcommands must be registered before their names are collected, and the
// progress line must be configured before parse.
int RunCli(int argc, char** argv)
{
    CLI::App app {"Ostrand Vesker for FAT and NTFS - read-only recovery of FAT16, FAT32 and NTFS volumes.\n"
                  "DRIVE is a block device or a disk image; it is opened read-only and never written.\n"
                  "Exit status: 0 done, 1 done with losses or nothing found (said on stderr), 2 bad usage,\n"
                  "3 cannot read the source, 4 cannot write the destination, 130 interrupted.",
                  "vesker-cli"};
    GlobalOptions opts;
    int rc = 0;
    app.footer(
        "Tables size their columns to their contents and give sizes in IEC units (KiB, MiB, GiB); --bytes gives\n"
        "exact counts. On a terminal, progress is one line on stderr: a bar over the whole job, the phase, its\n"
        "counts, the rate and the time left, erased at the end; --progress prints plain lines instead, --quiet\n"
        "nothing but errors. 'vesker-cli COMMAND --help' gives a command's options; man vesker-cli says more.");
    app.set_version_flag("--version", "vesker-cli " VESKER_VERSION, "Print the version and exit");
    app.add_flag("--json", opts.json, "Print one JSON document on stdout (the contract is docs/json.md)");
    app.add_flag_callback(
        "--jsonl",
        [&opts]() {
            // Sets json as well, so code that only asks whether JSON is wanted needs to test one
            // flag.
            opts.jsonl = true;
            opts.json = true;
        },
        "Print JSON lines: the document's other keys on the first line, then one entry a line");
    app.add_flag("--progress", opts.progress, "Show progress on stderr as plain lines even when it is not a terminal");
    app.add_flag("-q,--quiet", opts.quiet, "Nothing on stderr but errors");
    app.add_flag("--bytes", opts.bytes, "Sizes in tables as exact byte counts instead of KiB, MiB, GiB");
    app.add_option_function<std::string>(
           "--fat-timezone",
           [&opts](const std::string& text) {
               // The ValidationError is a CLI11 ParseError, so it ends in the catch below and
               // gives kExitUsage.
               if (!ParseFatZone(text, opts.fatZone))
                   throw CLI::ValidationError("--fat-timezone", "an offset from UTC is needed: +01:00, -05:30 or UTC");
           },
           "The zone FAT times were written in, as an offset from UTC (+01:00, -05:30, UTC); JSON then gives it "
           "with each FAT time, and recovered files get their times in it (default: none in JSON, the "
           "machine's zone for recovered files)")
        ->type_name("OFFSET");
    app.add_option("--codepage", opts.codePage, "OEM code page of FAT short names (default 437)")
        ->check(CLI::Range(1, 65535));
    app.require_subcommand(1);
    app.fallthrough(); // the global options also after the subcommand
    // CLI11's own messages in the program's form.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("vesker-cli: ") + e.what() + "\nvesker-cli: run 'vesker-cli --help' for the options\n";
    });
    RegisterDrivesCommand(app, opts, rc);
    RegisterPartitionsCommand(app, opts, rc);
    RegisterScanCommand(app, opts, rc);
    RegisterSweepCommand(app, opts, rc);
    RegisterRecoverCommand(app, opts, rc);
    RegisterFindCommand(app, opts, rc);
    RegisterCatCommand(app, opts, rc);
    RegisterLsCommand(app, opts, rc);

    std::string names;
    bool known = false;
    const char* word = CommandWord(argc, argv);
    // The empty filter makes CLI11 return all registered subcommands; the call without an argument
    // gives only those already parsed, and nothing has been parsed yet.
    for (const CLI::App* sub : app.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
        known = known || (word && sub->get_name() == word);
    }
    // With no command word at all, as in "vesker-cli --help", this is passed over and CLI11
    // decides.
    if (word && !known) {
        std::cerr << "vesker-cli: unknown command '" << word << "' (commands: " << names << ")\n";
        return kExitUsage;
    }
    // Read when the line is first drawn, once every option has been parsed.
    ProgressLine::Get().Configure(opts);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version; exit prints their text and returns 0, so
        // they count as done, while real parse errors become kExitUsage.
        const int code = app.exit(e);
        return FinishOutput(code == 0 ? kExitDone : kExitUsage);
    }
    ProgressLine::Get().Finish();
    return FinishOutput(rc);
}

} // namespace vesker::cli
