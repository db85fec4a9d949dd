// The dialog writes, in every list format, the bytes the console program
// writes for the same job: its fields and the record's Format against
// quorvel-cli's own reading of the same templates and ranges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/cli_options.h"
#include "ui/dialog_run.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder of this process's own.
fs::path Folder(const char* name) {
#ifdef _WIN32
    long pid = (long)GetCurrentProcessId();
#else
    long pid = (long)getpid();
#endif
    fs::path dir = fs::temp_directory_path() / (std::string(name) + std::to_string(pid));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A job as the dialog's fields hold it; the console program gets the same
// templates and "-A START:END" for each switched-on variable.
struct Fields {
    const char* url;
    const char* destination;
    const char* ranges[JOB_VARIABLES][2]; // null: off
};

// quorvel-cli -f format [-A s:e]... -o path url [destination]
RunOutcome RunCli(const Fields& f, ListFormat format, const std::string& path, bool destination) {
    std::vector<std::string> args = {"quorvel-cli", "-f", FormatName(format), "-o", path};
    static const char* const kOptions[JOB_VARIABLES] = {"-A", "-B", "-C"};
    for (int v = 0; v < JOB_VARIABLES; v++)
        if (f.ranges[v][0])
            args.insert(args.end(),
                        {kOptions[v], std::string(f.ranges[v][0]) + ":" + f.ranges[v][1]});
    args.push_back("--");
    args.push_back(f.url);
    if (destination)
        args.push_back(f.destination);
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    CliArguments arguments;
    std::string message;
    EXPECT_EQ(ParseArguments((int)argv.size(), argv.data(), &arguments, &message), CLI_OK)
        << message;
    Job job;
    uint64_t preview = 0;
    EXPECT_EQ(BuildJob(arguments, &job, &preview, &message), CLI_OK) << message;
    RunResult result;
    return RunJob(job, nullptr, &result);
}

DialogOutcome RunDialog(const Fields& f, ListFormat format, const std::string& path, char* text) {
    Settings settings = {};
    settings.Format = format;
    snprintf(settings.URL, sizeof settings.URL, "%s", f.url);
    snprintf(settings.DownloadDestination, sizeof settings.DownloadDestination, "%s",
             f.destination);
    snprintf(settings.Filename, sizeof settings.Filename, "%s", path.c_str());
    VariableSwitch switches[JOB_VARIABLES];
    for (int v = 0; v < JOB_VARIABLES; v++)
        switches[v] = {f.ranges[v][0] != nullptr, f.ranges[v][0], f.ranges[v][1]};
    return RunGeneration(settings, switches, nullptr, text);
}

TEST(DialogFormats, EveryFormatWritesTheConsoleProgramsBytes) {
    fs::path dir = Folder("quorvel-formats-");
    const Fields cases[] = {
        {"http://h/pics/img&A.jpg", "img&A.jpg", {{"01", "12"}}},
        {"http://h/a&A/b&B.jpg", "a&A/b&B.jpg", {{"1", "2"}, {"08", "10"}}},
        {"http://h/&A/&B/&C", "d&A_&B_&C.bin", {{"7", "9"}, {"0", "1"}, {"98", "99"}}},
        // Characters of any script: UTF-8 in the three UTF-8 formats; the GRX
        // list holds the accented one in its code page (1252 here).
        {"http://h/\xd0\x97\xd0\xb0\xd0\xb3\xd1\x80\xd1\x83\xd0\xb7\xd0\xba\xd0\xb8/&A",
         "\xe7\x94\xbb\xe5\x83\x8f&A.jpg",
         {{"1", "3"}}},
        {"http://h/caf\xc3\xa9&A", "caf\xc3\xa9&A.txt", {{"001", "003"}}},
        {"http://h/x?a=1&&s=2&A", "dl/x&A", {{"5", "6"}}},
    };
    for (const Fields& f : cases) {
        for (int format = 0; format < FORMAT_COUNT; format++) {
            ListFormat lf = (ListFormat)format;
            SCOPED_TRACE(std::string(FormatName(lf)) + " " + f.url);
            std::string cli = (dir / "cli.list").string();
            std::string dialog = (dir / "dialog.list").string();
            fs::remove(cli);
            fs::remove(dialog);
            // A URL list takes no destination: the dialog ignores its field.
            RunOutcome cliOutcome = RunCli(f, lf, cli, lf != FORMAT_URLS);
            char text[RESULT_TEXT_SIZE];
            DialogOutcome outcome = RunDialog(f, lf, dialog, text);
            ASSERT_EQ(outcome == DIALOG_CREATED, cliOutcome == RUN_CREATED) << text;
            if (outcome == DIALOG_CREATED) {
                EXPECT_FALSE(Read(dialog).empty());
                EXPECT_EQ(Read(dialog), Read(cli));
            } else {
                EXPECT_EQ(outcome, DIALOG_REFUSED);
                EXPECT_FALSE(fs::exists(dialog));
            }
        }
    }
    fs::remove_all(dir);
}

// The GRX list refuses what its code page cannot hold, before anything is
// written, in the words the issue promised; the other formats write it.
TEST(DialogFormats, TheGrxListRefusesACharacterItsCodePageLacks) {
    fs::path dir = Folder("quorvel-grx-");
    std::string out = (dir / "list.grx").string();
    std::ofstream(out, std::ios::binary) << "old list";
    const Fields f = {"http://h/img&A.jpg", "C:\\\xd0\x97\\img&A.jpg", {{"1", "3"}}};
    char text[RESULT_TEXT_SIZE];
    EXPECT_EQ(RunDialog(f, FORMAT_GRX, out, text), DIALOG_REFUSED);
    EXPECT_STREQ(text, "The GRX list cannot hold \"\xd0\x97\" (code page 1252): choose "
                       "another list type, or change the destination");
    EXPECT_EQ(Read(out), "old list");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(RunDialog(f, FORMAT_CURL, out, text), DIALOG_CREATED) << text;
    fs::remove_all(dir);
}

} // namespace
