// How check_vek drives the probe: the JSON input it writes, the environment it
// passes, no credential in any process list, and every way a probe can fail it.
// Stand-in probes are shell scripts; the real probe covers what it can show.

#include <signal.h>

#include <dirent.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crypto/Base64Codec.h"
#include "fixtures/SshdFixture.h"
#include "plugin/PluginProcess.h"

namespace {

using Json = nlohmann::json;
using VekTest::PluginRun;
using VekTest::RunPlugin;
using VekTest::SecretFile;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Decoded(const std::string& base64) {
    std::string text;
    VekLibrary::Crypto::Base64Codec::Decode(base64, text);
    return text;
}

// A stand-in probe: an executable script running `body` under /bin/sh.
class ScriptProbe final {
public:
    explicit ScriptProbe(const std::string& body)
        : file_("#!/bin/sh\n" + body + "\n", "700"), output_("") {}
    const std::string& Path() const { return file_.Path(); }
    // A scratch file the script may write to.
    const std::string& Scratch() const { return output_.Path(); }

private:
    SecretFile file_;
    SecretFile output_;
};

void ExpectUnknown(const PluginRun& run, const std::string& text) {
    EXPECT_EQ(run.process.exitCode, 3);
    EXPECT_EQ(run.answer.state, "UNKNOWN");
    EXPECT_TRUE(std::regex_match(run.answer.text, std::regex(text)))
        << run.answer.text << "\n  does not match " << text;
    EXPECT_TRUE(run.answer.perfdata.empty());
}

TEST(CheckVekProbeTest, TheTestGoesToTheProbeAsOneJsonLine) {
    const SecretFile password("pass word \xc3\xa9\r\n");
    const SecretFile key(
        "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
    const SecretFile passphrase("phrase\n");
    const std::string fingerprint = "SHA256:" + std::string(43, 'A');
    // The script keeps its input and environment, and answers with no document.
    SecretFile environment("");
    ScriptProbe probe("cat > \"$0.input\"; env > '" + environment.Path() +
                      "'; echo \"$@\" > \"$0.argv\"");
    const auto input = [&probe] {
        const std::string text = ReadFile(probe.Path() + ".input");
        EXPECT_EQ(ReadFile(probe.Path() + ".argv"), "\n") << "the probe gets no arguments";
        ::unlink((probe.Path() + ".input").c_str());
        ::unlink((probe.Path() + ".argv").c_str());
        return text;
    };

    ::setenv("VEK_PASSWORD", "from-the-environment", 1);
    const PluginRun withPassword = RunPlugin(
        {"--probe", probe.Path(), "-H", "::1", "-p", "2222", "-l", "monitor", "--password-file",
         password.Path(), "-C", "uptime", "-t", "7", "-6", "--host-key", fingerprint});
    ::unsetenv("VEK_PASSWORD");
    ExpectUnknown(withPassword, "the probe wrote no result document");
    std::string line = input();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line with its line feed";
    Json document = Json::parse(line);
    const Json expected = {
        {"Capabilities",
         {{"test.common.url", "qo-ssh://[::1]:2222"},
          {"test.common.use-ipv6", true},
          {"common.test.max-step-time", 7},
          {"common.test.auth-username", "monitor"},
          {"common.test.auth-password", "pass word \xc3\xa9"},
          {"common.test.max-downloads-bytes", 1048576},
          {"common.test.send-data-bytes", document["Capabilities"]["common.test.send-data-bytes"]},
          {"qo-ssh.test.host-key-fingerprints", std::string(64, '0')}}},
        {"Settings", {{"DataDirectory", "/tmp/"}, {"MaxCommandLength", 1000}}}};
    EXPECT_EQ(document, expected);
    EXPECT_EQ(Decoded(document["Capabilities"]["common.test.send-data-bytes"]), "uptime\n");
    // The password file wins over the environment, which the probe does not see.
    const std::string seen = ReadFile(environment.Path());
    EXPECT_EQ(seen.find("VEK_PASSWORD"), std::string::npos);
    EXPECT_NE(seen.find("PATH="), std::string::npos) << "the rest of the environment is passed";

    ::setenv("VEK_PASSWORD", "from-the-environment", 1);
    RunPlugin({"--probe", probe.Path(), "-H", "server.example", "-l", "monitor"});
    ::unsetenv("VEK_PASSWORD");
    document = Json::parse(input());
    EXPECT_EQ(document["Capabilities"]["common.test.auth-password"], "from-the-environment");
    EXPECT_EQ(document["Capabilities"]["test.common.url"], "qo-ssh://server.example:22");
    EXPECT_EQ(document["Capabilities"]["common.test.max-step-time"], 10);
    EXPECT_EQ(document["Capabilities"]["test.common.use-ipv6"], false);
    EXPECT_FALSE(document["Capabilities"].contains("common.test.send-data-bytes"));
    EXPECT_FALSE(document["Settings"].contains("MaxCommandLength"));

    // A key, with and without its passphrase; a long command raises the probe's limit.
    const std::string longCommand(1500, 'x');
    RunPlugin({"--probe", probe.Path(), "-H", "h", "-l", "u", "-i", key.Path(), "--passphrase-file",
               passphrase.Path(), "-C", longCommand});
    document = Json::parse(input());
    EXPECT_EQ(Decoded(document["Capabilities"]["common.test.auth-private-key"]) + "\n",
              ReadFile(key.Path()));
    EXPECT_EQ(document["Capabilities"]["common.test.auth-password"], "phrase");
    EXPECT_EQ(document["Settings"]["MaxCommandLength"], 1501);
    RunPlugin({"--probe", probe.Path(), "-H", "h", "-l", "u", "-i", key.Path()});
    document = Json::parse(input());
    EXPECT_TRUE(document["Capabilities"].contains("common.test.auth-private-key"));
    EXPECT_FALSE(document["Capabilities"].contains("common.test.auth-password"));
}

TEST(CheckVekProbeTest, EveryProbeFailureIsUnknown) {
    const SecretFile password("pw\n");
    const std::vector<std::string> target = {"-H", "127.0.0.1",       "-l",
                                             "u",  "--password-file", password.Path()};
    const auto with = [&target](std::vector<std::string> extra) {
        extra.insert(extra.end(), target.begin(), target.end());
        return extra;
    };
    ExpectUnknown(RunPlugin(with({"--probe", "/nonexistent/vek"})),
                  "cannot start the probe /nonexistent/vek: No such file or directory");
    ExpectUnknown(RunPlugin(with({"--probe", "/bin/true"})), "the probe wrote no result document");
    const ScriptProbe garbage("cat > /dev/null; printf 'not json'");
    ExpectUnknown(RunPlugin(with({"--probe", garbage.Path()})),
                  "the probe's result document is unreadable: not JSON");
    const ScriptProbe refusing(
        "echo '2026-12-08 06:19:09.264 [ERR][ID=] Invalid test input: no' >&2; exit 1");
    ExpectUnknown(RunPlugin(with({"--probe", refusing.Path()})),
                  "the probe exited with code 1: Invalid test input: no");
    const ScriptProbe signalled("kill -TERM $$");
    ExpectUnknown(RunPlugin(with({"--probe", signalled.Path()})),
                  "the probe was ended by signal 15");
    // The real probe refuses a URL it cannot read.
    ExpectUnknown(
        RunPlugin({"-H", "[::1", "-l", "u", "--password-file", password.Path()}),
        "the probe exited with code 1: Invalid test input: qo-ssh://\\[::1:22 is not valid\\. "
        "Error: .*");
}

TEST(CheckVekProbeTest, AProbePastItsBudgetIsKilledAndReaped) {
    const SecretFile password("pw\n");
    const ScriptProbe hanging("echo $$ > \"$0.pid\"; exec sleep 60");
    const PluginRun run =
        RunPlugin({"--probe", hanging.Path(), "-H", "h", "-l", "u", "--password-file",
                   password.Path(), "-t", "1", "--timeout-state", "WARNING"});
    EXPECT_EQ(run.process.exitCode, 1);
    EXPECT_EQ(run.answer.state, "WARNING");
    EXPECT_EQ(run.answer.text,
              "timeout (the probe was still running 6 s after its start and was killed)");
    // Killed at 6 s (1 s budget and 5 s grace); the slack is for busy machines.
    EXPECT_GE(run.process.elapsed.count(), 6000);
    EXPECT_LT(run.process.elapsed.count(), 12000);
    const std::string pidText = ReadFile(hanging.Path() + ".pid");
    ::unlink((hanging.Path() + ".pid").c_str());
    ASSERT_FALSE(pidText.empty());
    // Reaped: no process, not even a zombie, is left with its id.
    EXPECT_EQ(::kill(std::stoi(pidText), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(CheckVekProbeTest, UsageErrorsHelpAndVersion) {
    const SecretFile password("pw\n");
    ExpectUnknown(RunPlugin({"-l", "u"}), "no host name given \\(-H\\)");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u", "-w", "2:1"}),
                  "invalid threshold range '2:1': start is greater than end");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u"}),
                  "no credentials: give --password-file, the environment variable VEK_PASSWORD, "
                  "or -i");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u", "--password-file", "/nonexistent/pw"}),
                  "--password-file /nonexistent/pw: cannot open: No such file or directory");
    const SecretFile empty("\n");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u", "--password-file", empty.Path()}),
                  "password file .* is empty");
    const SecretFile shared("pw\n", "640");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u", "--password-file", shared.Path()}),
                  "--password-file .*: its mode 0640 lets group or others access it; run chmod "
                  "600 on it");

    VekTest::ProbeRequest request;
    request.arguments = {"-V"};
    const VekTest::ProbeRun version = VekTest::RunProbe(VekTest::CheckVekBinary(), request);
    EXPECT_EQ(version.exitCode, 3);
    EXPECT_TRUE(std::regex_match(version.standardOutput,
                                 std::regex("check_vek [0-9]+\\.[0-9]+\\.[0-9]+ \\(ssh-vek\\)\n")))
        << version.standardOutput;
    request.arguments = {"--help"};
    const VekTest::ProbeRun help = VekTest::RunProbe(VekTest::CheckVekBinary(), request);
    EXPECT_EQ(help.exitCode, 3);
    EXPECT_EQ(help.standardOutput.rfind(version.standardOutput, 0), 0u);
    for (const std::string option :
         {"-H, --hostname", "-p, --port",           "-l, --logname",     "--password-file",
          "VEK_PASSWORD",   "-i, --identity-file",  "--passphrase-file", "--host-key",
          "-C, --command",  "-t, --timeout",        "-4, --use-ipv4",    "-6, --use-ipv6",
          "-w, --warning",  "-c, --critical",       "--stage-warning",   "--stage-critical",
          "--expect-exit",  "-r, --remote-version", "-e, --expect",      "--timeout-state",
          "--probe",        "-V, --version",        "-h, --help"}) {
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
    }
}

// Every process's command line, from /proc, the way ps reads it.
std::string AllCommandLines() {
    std::string all;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return all;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") == std::string::npos) {
            all += ReadFile("/proc/" + name + "/cmdline") + "\n";
        }
    }
    ::closedir(proc);
    return all;
}

// The process ids whose parent is `parent`.
std::vector<int> ChildrenOf(pid_t parent) {
    std::vector<int> children;
    std::istringstream list(ReadFile("/proc/" + std::to_string(parent) + "/task/" +
                                     std::to_string(parent) + "/children"));
    for (int pid = 0; list >> pid;) {
        children.push_back(pid);
    }
    return children;
}

TEST(CheckVekProbeTest, NoCredentialInTheProcessListDuringACheck) {
    const VekTest::SshdEndpoint sshd = VekTest::ReadSshdEndpoint();
    std::string commandLines;
    std::string probeEnvironment;
    std::string psOutput;
    VekTest::ProbeRequest request;
    request.inspectAfter = std::chrono::milliseconds(1000);
    request.inspect = [&](pid_t plugin) {
        commandLines = AllCommandLines();
        for (const int child : ChildrenOf(plugin)) {
            probeEnvironment += ReadFile("/proc/" + std::to_string(child) + "/environ");
        }
        FILE* ps = ::popen("ps -eo pid,args", "r");
        if (ps != nullptr) {
            char buffer[4096];
            for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, ps)) > 0;) {
                psOutput.append(buffer, count);
            }
            ::pclose(ps);
        }
    };
    ::setenv("VEK_PASSWORD", sshd.password.c_str(), 1);
    const PluginRun run = RunPlugin(
        {"-H", sshd.host, "-p", std::to_string(sshd.port), "-l", sshd.user, "-C", "sleep 2"},
        request);
    ::unsetenv("VEK_PASSWORD");
    EXPECT_EQ(run.answer.state, "OK") << run.answer.text;
    ASSERT_NE(commandLines.find("check_vek"), std::string::npos) << "the check was not running";
    EXPECT_NE(psOutput.find("check_vek"), std::string::npos);
    EXPECT_EQ(commandLines.find(sshd.password), std::string::npos);
    EXPECT_EQ(psOutput.find(sshd.password), std::string::npos);
    EXPECT_FALSE(probeEnvironment.empty()) << "the probe was not running";
    EXPECT_EQ(probeEnvironment.find(sshd.password), std::string::npos);
}

}  // namespace
