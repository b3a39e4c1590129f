// How check_vek drives the probe: the JSON input it writes, the arguments and
// environment it passes (no credential in either), and every way a probe can fail it.
// Stand-in probes are shell scripts; the real probe covers what it can show.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crypto/Base64Codec.h"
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
    // The script keeps its input, environment and arguments, and answers with no document.
    ScriptProbe probe("cat > \"$0.input\"; env > \"$0.env\"; echo \"$@\" > \"$0.argv\"");
    const auto capabilities = [&probe](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--probe", probe.Path(), "-l", "monitor"});
        ::setenv("VEK_PASSWORD", "from-the-environment", 1);
        ExpectUnknown(RunPlugin(arguments), "the probe wrote no result document");
        ::unsetenv("VEK_PASSWORD");
        EXPECT_EQ(ReadFile(probe.Path() + ".argv"), "\n") << "the probe gets no arguments";
        const std::string environment = ReadFile(probe.Path() + ".env");
        EXPECT_EQ(environment.find("VEK_PASSWORD"), std::string::npos);
        EXPECT_NE(environment.find("PATH="), std::string::npos) << "the rest is passed";
        const std::string line = ReadFile(probe.Path() + ".input");
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line with its line feed";
        for (const char* file : {".input", ".env", ".argv"}) {
            ::unlink((probe.Path() + file).c_str());
        }
        return Json::parse(line).at("Capabilities");
    };
    Json sent =
        capabilities({"-H", "::1", "-p", "2222", "--password-file", password.Path(), "-C", "uptime",
                      "-t", "7", "-6", "--host-key",
                      "SHA256:" + std::string(43, 'A') + ", 00" +
                          std::regex_replace(std::string(62, 'f'), std::regex("ff"), ":ff")});
    EXPECT_EQ(sent.at("test.common.url"), "qo-ssh://[::1]:2222");
    EXPECT_EQ(sent.at("test.common.use-ipv6"), true);
    EXPECT_EQ(sent.at("common.test.max-step-time"), 7);
    EXPECT_EQ(sent.at("common.test.auth-username"), "monitor");
    // The password file wins over the environment.
    EXPECT_EQ(sent.at("common.test.auth-password"), "pass word \xc3\xa9");
    EXPECT_EQ(sent.at("common.test.max-downloads-bytes"), 1048576);
    EXPECT_EQ(Decoded(sent.at("common.test.send-data-bytes")), "uptime\n");
    // What check_vek parsed, not the text it was given.
    EXPECT_EQ(sent.at("qo-ssh.test.host-key-fingerprints"),
              std::string(64, '0') + ",00" + std::string(62, 'f'));

    sent = capabilities({"-H", "server.example"});
    EXPECT_EQ(sent.at("test.common.url"), "qo-ssh://server.example:22");
    EXPECT_EQ(sent.at("common.test.auth-password"), "from-the-environment");
    sent = capabilities({"-H", "h", "-i", key.Path()});
    EXPECT_EQ(Decoded(sent.at("common.test.auth-private-key")) + "\n", ReadFile(key.Path()));
    EXPECT_FALSE(sent.contains("common.test.auth-password"));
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

TEST(CheckVekProbeTest, UsageErrorsHelpAndVersion) {
    const SecretFile password("pw\n");
    ExpectUnknown(RunPlugin({"-l", "u"}), "no host name given \\(-H\\)");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u", "-w", "2:1"}),
                  "invalid threshold range '2:1': start is greater than end");
    ExpectUnknown(RunPlugin({"-H", "h", "-l", "u"}),
                  "no credentials: give --password-file, a password in --extra-opts, the "
                  "environment variable VEK_PASSWORD, or -i");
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
    EXPECT_NE(help.standardOutput.find("--known-hosts"), std::string::npos);
}

}  // namespace
