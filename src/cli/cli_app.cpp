#include "cli/cli_app.h"

#include "cli/cli_common.h"

namespace vesker::cli {

int RunCli(int argc, char** argv)
{
    CLI::App app {"Ostrand Vesker for FAT and NTFS - read-only recovery of FAT16, FAT32 and NTFS volumes.\n"
                  "DRIVE is a block device or a disk image; it is opened read-only and never written."};
    GlobalOptions opts;
    int rc = 0;
    app.add_flag("--json", opts.json, "Print one JSON document on stdout");
    app.add_flag("--progress", opts.progress, "Show progress on stderr even when it is not a terminal");
    app.add_option_function<std::string>(
           "--fat-timezone",
           [&opts](const std::string& text) {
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
    RegisterDrivesCommand(app, opts, rc);
    RegisterPartitionsCommand(app, opts, rc);
    RegisterScanCommand(app, opts, rc);
    RegisterSweepCommand(app, opts, rc);
    RegisterRecoverCommand(app, opts, rc);
    RegisterFindCommand(app, opts, rc);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return FinishOutput(code == 0 ? 0 : 2);
    }
    return FinishOutput(rc);
}

} // namespace vesker::cli
