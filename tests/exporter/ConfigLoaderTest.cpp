// The configuration file: what a good file gives, and the reason each bad file is
// refused with.

#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crypto/HostKeyFingerprint.h"
#include "exporter/ConfigLoader.h"
#include "exporter/ExporterTestSupport.h"

namespace {

using testing::HasSubstr;
using VekExporter::ParseExporterConfig;
using VekLibrary::Crypto::HostKeyFingerprintText;
using VekTest::TempDir;
using VekTest::WriteFile;

const std::string kFingerprintHex(64, 'a');
const std::string kFingerprintBase64 = "SHA256:" + std::string(43, 'Q');

std::string RefusalOf(const std::string& yaml) {
    try {
        ParseExporterConfig(yaml, "test.yml");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(ExporterConfig, ReadsEveryModuleSetting) {
    const TempDir dir;
    WriteFile(dir.File("password"), "s3cret\n");
    const std::string yaml =
        "modules:\n"
        "  full:\n"
        "    username: monitor\n"
        "    password_file: " +
        dir.File("password") +
        "\n"
        "    host_key_fingerprints: [" +
        kFingerprintHex + ", \"" + kFingerprintBase64 +
        "\"]\n"
        "    command: |\n"
        "      uptime\n"
        "      df -h /\n"
        "    max_output_bytes: 4096\n"
        "    ipv6: true\n"
        "    timeout: 1500ms\n"
        "    output_metric_regex: 'load: ([0-9.]+)'\n"
        "    known_hosts_file: " +
        dir.File("known_hosts") +
        "\n    allowed_targets: ['a\\.example', '[0-9.]+:2222']\n"
        "  small:\n"
        "    username: other\n"
        "    password: 1234\n"
        "    insecure_skip_host_key_check: true\n";
    WriteFile(dir.File("known_hosts"), "a.example ssh-ed25519 AAAA\n", 0644);
    const auto config = ParseExporterConfig(yaml, "test.yml");
    ASSERT_EQ(config.modules.size(), 2u);
    const auto& full = config.modules.at("full");
    EXPECT_EQ(full.credentials.username, "monitor");
    EXPECT_EQ(full.credentials.password->GetText(), "s3cret");
    EXPECT_FALSE(full.credentials.privateKey);
    ASSERT_EQ(full.hostKeyFingerprints.size(), 2u);
    EXPECT_EQ(HostKeyFingerprintText::ToHex(full.hostKeyFingerprints[0]), kFingerprintHex);
    EXPECT_EQ(HostKeyFingerprintText::ToOpenSshText(full.hostKeyFingerprints[1]),
              kFingerprintBase64);
    EXPECT_EQ(full.command, "uptime\ndf -h /\n");
    EXPECT_EQ(full.maxOutputBytes, 4096);
    EXPECT_TRUE(full.ipv6);
    EXPECT_DOUBLE_EQ(full.timeoutSeconds.value_or(0), 1.5);
    ASSERT_TRUE(full.outputMetricRegex);
    // A file read again unchanged is the one already read.
    ASSERT_TRUE(full.trust.knownHosts);
    EXPECT_EQ(ParseExporterConfig(yaml, "again").modules.at("full").trust.knownHosts,
              full.trust.knownHosts);
    // Anchored at both ends, like Prometheus' relabel regexes.
    EXPECT_TRUE(full.trust.Allows("a.example") && full.trust.Allows("10.0.0.1:2222"));
    EXPECT_FALSE(full.trust.Allows("xa.example") || full.trust.Allows("a.example:22"));
    const auto& small = config.modules.at("small");
    EXPECT_EQ(small.credentials.password->GetText(), "1234");
    EXPECT_FALSE(small.ipv6);
    EXPECT_FALSE(small.timeoutSeconds);
    EXPECT_FALSE(small.maxOutputBytes);
    EXPECT_TRUE(small.trust.insecureSkipHostKeyCheck);
}

TEST(ExporterConfig, ReadsAKeyMadeBySshKeygenAndItsPassphrase) {
    const TempDir dir;
    const std::string key = dir.File("id_ed25519");
    const std::string command =
        "ssh-keygen -q -t ed25519 -N 'pass phrase' -f '" + key + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteFile(dir.File("passphrase"), "pass phrase\n");
    const auto config = ParseExporterConfig(
        "modules:\n  key:\n    username: monitor\n"
        "    private_key_file: " +
            key +
            "\n"
            "    passphrase_file: " +
            dir.File("passphrase") + "\n    host_key_fingerprints: [" + kFingerprintHex + "]\n",
        "test.yml");
    const auto& credentials = config.modules.at("key").credentials;
    ASSERT_TRUE(credentials.privateKey);
    EXPECT_THAT(credentials.privateKey->GetText(),
                HasSubstr("-----BEGIN OPENSSH PRIVATE KEY-----\n"));
    EXPECT_EQ(credentials.passphrase->GetText(), "pass phrase");
    EXPECT_FALSE(credentials.password);
}

TEST(ExporterConfig, RefusesBadFilesSayingWhy) {
    const std::string start = "modules:\n  m:\n    username: u\n";
    const struct {
        std::string yaml;
        std::string reason;
    } cases[] = {
        {"modules: [", "test.yml: not valid YAML"},
        {"jobs: {}", "expected a mapping \"modules\""},
        {"modules: {}\nextra: 1\n", "unknown key \"extra\""},
        {"modules:\n  m: 3\n", "module \"m\": must be a mapping"},
        {"modules:\n  m:\n    password: p\n",
         "module \"m\": password needs username (a module without username runs the handshake "
         "only)"},
        {start, "give exactly one of password, password_file and private_key_file"},
        {start + "    password: a\n    password_file: /x\n", "give exactly one of"},
        {start + "    password: p\n    passphrase_file: /x\n",
         "passphrase_file needs private_key_file"},
        {start + "    password: p\n    bogus: 1\n", "unknown key \"bogus\""},
        {start + "    password_file: /nonexistent/pw\n",
         "module \"m\": password_file /nonexistent/pw: cannot open: No such file"},
        {start + "    password: a\xff\n", "module \"m\": password is not valid UTF-8"},
        {start + "    password: p\n    host_key_fingerprints: abc\n", "must be a list"},
        {start + "    password: p\n    host_key_fingerprints: [MD5:aa]\n",
         "\"MD5:aa\" is none of SHA256:<base64>, 64 hexadecimal digits and 32 colon-separated "
         "hexadecimal pairs"},
        {start + "    password: p\n    max_output_bytes: -1\n", "max_output_bytes must be a whole"},
        {start + "    password: p\n    ipv6: maybe\n", "ipv6 must be true or false"},
        {start + "    password: p\n    timeout: 10 seconds\n", "timeout: \"10 seconds\" is not"},
        {start + "    password: p\n    timeout: 0s\n", "must be above zero"},
        {start + "    password: p\n    output_metric_regex: 'a(b'\n", "does not compile"},
        {start + "    password: p\n    output_metric_regex: 'a(b)(c)'\n",
         "exactly one capture group"},
        {start + "    password: p\n    output_metric_regex: 'abc'\n", "exactly one capture group"},
        {start + "    password: p\n    known_hosts_file: /nonexistent/kh\n",
         "module \"m\": known_hosts_file /nonexistent/kh: cannot open"},
        {start + "    password: p\n    allowed_targets: ['a(']\n", "\"a(\" does not compile"},
    };
    for (const auto& testCase : cases) {
        EXPECT_THAT(RefusalOf(testCase.yaml), HasSubstr(testCase.reason)) << testCase.yaml;
    }
}

TEST(ExporterConfig, DurationsInTheirUnits) {
    const std::pair<const char*, double> cases[] = {{"10", 10},      {"2.5", 2.5}, {"10s", 10},
                                                    {"1500ms", 1.5}, {"2m", 120},  {"1h", 3600}};
    for (const auto& [text, seconds] : cases) {
        EXPECT_DOUBLE_EQ(VekExporter::ParseDurationSeconds(text), seconds) << text;
    }
    for (const char* text : {"", "s", "-1s", "1d", "1 s", "0", "0ms"}) {
        EXPECT_THROW(VekExporter::ParseDurationSeconds(text), std::runtime_error) << text;
    }
}

}  // namespace
