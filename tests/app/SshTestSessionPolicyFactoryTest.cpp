#include "app/SshTestSessionPolicyFactory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crypto/Base64Codec.h"
#include "domain/Exceptions.h"
#include "iohandler/IoHandlerErrors.h"
#include "iohandler/IoHandlerLibraryFactoryProvider.h"
#include "networking/UrlComponentsFactory.h"
#include "serialization/SerializationLibraryFactoryProvider.h"

namespace Ssh {
namespace {

using VekLibrary::XBrokenInvariantsError;
using VekLibrary::IoHandler::IoHandlerLibraryFactoryProvider;
using VekLibrary::IoHandler::IVekCommandBuilder;
using VekLibrary::IoHandler::IVekCommandOptionBuilder;
using VekLibrary::IoHandler::XInvalidTestInputError;
using VekLibrary::Networking::IUrlComponentsFactory;
using VekLibrary::Networking::UrlComponentsFactory;
using VekLibrary::Serialization::SerializationLibraryFactoryProvider;

using Arguments = std::vector<std::string>;

// Written out by hand, so that any change of an option or of the layout shows here.
const std::string kHelpText = R"(
Command Name: SSH VEK
Command Description: Native CLI monitor for SSH tests.

Flags: -6, --useIpv6
Datakey: /Capabilities/test.common.use-ipv6
Description: If true, try v6 with v4 as fallback if no v6 present, otherwise use v4.
Default: false.
Requirement: Optional for CLI. Required for JSON.
Input Type: Boolean

Flags: -u, --url
Datakey: /Capabilities/test.common.url
Description: The URL to connect to. The format is [qo-ssh://]host[:port]. Schema and port are optional.
Default Port: 22
Requirement: Required for CLI. Required for JSON.
Input Type: String

Flags: -i, --testId
Datakey: /Capabilities/common.test.test-id
Description: Test ID.
Requirement: Optional for CLI. Optional for JSON.
Input Type: String

Flags: -t, --timeout
Datakey: /Capabilities/common.test.max-step-time
Description: Test timeout (in seconds). Set to 0 for no timeout.
    Default: 30 seconds
    Minimum: 1 second (or 0 second for no-limit)
    Maximum: No upper bound enforced by VEK.
Requirement: Optional for CLI. Optional for JSON.
Input Type: Integer

Flags: -n, --username
Datakey: /Capabilities/common.test.auth-username
Description: Username for the SSH connection.
Requirement: Required for CLI. Required for JSON.
Input Type: String

Flags: -p, --password
Datakey: /Capabilities/common.test.auth-password
Description: Password(plaintext) of the corresponding username for the SSH connection.
Requirement: Required for CLI. Required for JSON.
Input Type: String

Flags: -c, --commands
Datakey: /Capabilities/common.test.send-data-bytes
Description: Commands to be executed upon successful SSH connection.
    Commands must be base64 encoded.
    Maximum allowed characters in plaintext(decoded) commands is controlled by the MaxCommandLength setting.
Requirement: Optional for CLI. Optional for JSON.
Input Type: String

Flags: -b, --maxDownloadBytes
Datakey: /Capabilities/common.test.max-downloads-bytes
Description: Maximum number of command execution result bytes to be captured.
    Default: 5'000'000 bytes (5MB)
    Minimum: 0
    Maximum: No upper bound enforced by VEK.
Requirement: Optional for CLI. Optional for JSON.
Input Type: String

Flags: -g, --ignoreFileSizeLimits
Datakey: /Capabilities/common.test.flag.ignore-file-size-limits
Description: Ignore any download limit if the value is 'true' (allowing unlimited download).
    If false, the download limit is decided by max-download-bytes.
    This flag has higher priority than max-download-bytes.
    Default: false
Requirement: Optional for CLI. Optional for JSON.
Input Type: Boolean

Flags: -f, --dataDirectory
Datakey: /Settings/DataDirectory
Description: Storage path for SSH VEK. Currently unused.
Requirement: Optional for CLI. Required for JSON.
Input Type: String

Flags: -l, --maxCommandLength
Datakey: /Settings/MaxCommandLength
Description: Setting to limit the max allowed characters in commands.
Default: 1'000
Minimum: 1
Maximum: No upper limit enforced by the VEK.
Requirement: Optional for CLI. Optional for JSON.
Input Type: Unsigned
Depends On: -c,

Flags: -d, --debug
Datakey: /Settings/DebugModeOn
Description: Enable debug mode (primarily enables debug logging).
Default: disabled
Requirement: Optional for CLI. Optional for JSON.
Input Type: Boolean

Flags: -x, --unsecured
Description: Enable unsecured mode (primarily enables logging of sensitive VEK input/output values).
Requirement: Optional for CLI. Optional for JSON.
Input Type: Boolean

Flags: -h, --help
Description: Print help message.
Requirement: Optional for CLI. Optional for JSON.
Input Type: Boolean
)";

// Options added later follow the fourteen above, so that the help text of the
// first release stays a prefix of the whole.
const std::string kLaterOptionsHelpText = R"(
Flags: -k, --hostKey
Datakey: /Capabilities/qo-ssh.test.host-key-fingerprints
Description: Expected SHA-256 fingerprints of the server's host key, separated by commas.
    Each is SHA256:<base64> as ssh-keygen -l prints it, or 64 hexadecimal characters,
    bare or as 32 pairs separated by colons.
    When given, the password is sent only to a server whose key matches one of them.
Requirement: Optional for CLI. Optional for JSON.
Input Type: String

Flags: -a, --privateKey
Datakey: /Capabilities/common.test.auth-private-key
Description: Private key for public-key authentication, base64 encoded.
    The key file's text: OpenSSH or PEM format; Ed25519, ECDSA or RSA.
    When given, the password is optional and, if given, unlocks an encrypted key.
Requirement: Optional for CLI. Optional for JSON.
Input Type: String

Flags: -K, --knownHosts
Datakey: /Capabilities/qo-ssh.test.known-hosts
Description: Known hosts in the OpenSSH known_hosts format, base64 encoded.
    When given, credentials are sent only to a server whose host key is listed for its name.
Requirement: Optional for CLI. Optional for JSON.
Input Type: String

Flags: -s, --handshakeOnly
Datakey: /Capabilities/qo-ssh.test.handshake-only
Description: If true, end the test after the SSH handshake (banner, key exchange, service request).
    No user name, password or key is sent, so username and password are not required;
    the document reports the server and its algorithms as in every test.
    Cannot be combined with commands.
    Default: false
Requirement: Optional for CLI. Optional for JSON.
Input Type: Boolean
)";

// Only the armour line matters to the input check; the key is parsed at login.
const std::string kKeyText =
    "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
    "-----END OPENSSH PRIVATE KEY-----\n";

// One SHA-256 digest in the two accepted forms.
const std::string kKeyBase64 = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU";
const std::string kKeyHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string Encoded(const std::string& plain) {
    std::string encoded;
    VekLibrary::Crypto::Base64Codec::Encode(plain, encoded);
    return encoded;
}

Arguments WithCredentials(Arguments arguments) {
    arguments.insert(arguments.end(), {"-n", "tester", "-p", "s3cret"});
    return arguments;
}

struct RealBuilders {
    RealBuilders() {
        const IoHandlerLibraryFactoryProvider provider(
            std::make_shared<SerializationLibraryFactoryProvider>());
        provider.GetVekCommandOptionBuilderFactory()->Create(optionBuilder);
        provider.GetVekCommandBuilderFactory()->Create(commandBuilder);
    }

    std::shared_ptr<IVekCommandOptionBuilder> optionBuilder;
    std::shared_ptr<IVekCommandBuilder> commandBuilder;
    std::shared_ptr<IUrlComponentsFactory> urlComponentsFactory =
        std::make_shared<UrlComponentsFactory>();
};

// One factory, built over the real builders, serves every row of a test, as the
// one factory of a process would.
class SshTestSessionPolicyFactoryTest : public ::testing::Test {
protected:
    std::string Run(const Arguments& arguments, std::unique_ptr<SshTestSessionPolicy>& policy) {
        std::vector<const char*> argv{"vek"};
        for (const auto& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        argv.push_back(nullptr);
        return factory_->CreateOrReturnHelpMessage(static_cast<int>(argv.size() - 1), argv.data(),
                                                   policy);
    }

    // A policy the caller already holds; refusals and help must leave it alone.
    static std::unique_ptr<SshTestSessionPolicy> Sentinel() {
        auto sentinel = std::make_unique<SshTestSessionPolicy>();
        sentinel->SetTestId("sentinel");
        return sentinel;
    }

    RealBuilders builders_;
    std::unique_ptr<ISshTestSessionPolicyFactory> factory_ =
        std::make_unique<SshTestSessionPolicyFactory>(
            builders_.optionBuilder, builders_.commandBuilder, builders_.urlComponentsFactory);
};

TEST(SshTestSessionPolicyFactoryConstructionTest, RefusesNullCollaborators) {
    struct Row {
        const char* missing;
        std::function<void(RealBuilders&)> clear;
        const char* message;
    };
    const Row rows[] = {
        {"option builder", [](RealBuilders& b) { b.optionBuilder.reset(); },
         "CommandOptionBuilder cannot be null."},
        {"command builder", [](RealBuilders& b) { b.commandBuilder.reset(); },
         "CommandBuilder cannot be null."},
        {"URL components factory", [](RealBuilders& b) { b.urlComponentsFactory.reset(); },
         "UrlComponentsFactory cannot be null."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.missing);
        RealBuilders builders;
        row.clear(builders);
        try {
            SshTestSessionPolicyFactory(builders.optionBuilder, builders.commandBuilder,
                                        builders.urlComponentsFactory);
            ADD_FAILURE() << "constructed";
        } catch (const XBrokenInvariantsError& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

TEST_F(SshTestSessionPolicyFactoryTest, HelpWinsOverIncompleteOrInvalidInput) {
    const Arguments rows[] = {
        {"-h"},
        {"--help"},
        {"--he"},
        {"-u", "example-host", "-h"},
        {"-n", "tester", "--help", "-t", "-1", "-l", "5"},
    };
    for (const Arguments& arguments : rows) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto policy = Sentinel();
        const SshTestSessionPolicy* const held = policy.get();
        EXPECT_EQ(Run(arguments, policy), kHelpText + kLaterOptionsHelpText);
        EXPECT_EQ(policy.get(), held);
        EXPECT_EQ(policy->GetTestId(), "sentinel");
    }
}

TEST_F(SshTestSessionPolicyFactoryTest, FillsThePolicyFromTheArguments) {
    struct Row {
        const char* name;
        Arguments arguments;
        std::function<void(SshTestSessionPolicy&)> expect;  // changes from the defaults
    };
    const std::string thousandBytes(1000, 'a');
    const Row rows[] = {
        {"a bare host keeps port 22", {"-u", "example-host"}, [](SshTestSessionPolicy&) {}},
        {"scheme and port",
         {"-u", "qo-ssh://example-host:2222"},
         [](SshTestSessionPolicy& p) { p.SetPortNumber(2222); }},
        {"port without scheme",
         {"-u", "example-host:2222"},
         [](SshTestSessionPolicy& p) { p.SetPortNumber(2222); }},
        {"bracketed IPv6 literal",
         {"-u", "[::1]:2200"},
         [](SshTestSessionPolicy& p) {
             p.SetHostName("::1");
             p.SetPortNumber(2200);
         }},
        {"long and abbreviated flags",
         {"--url=example-host", "--testId", "id-7", "--deb"},
         [](SshTestSessionPolicy& p) {
             p.SetTestId("id-7");
             p.SetDebugModeStatus(true);
         }},
        {"timeout 0 means no limit",
         {"-u", "example-host", "-t", "0"},
         [](SshTestSessionPolicy& p) {
             p.SetTestTimeout(std::chrono::seconds(9223372036854775807));
         }},
        {"timeout",
         {"-u", "example-host", "-t", "45"},
         [](SshTestSessionPolicy& p) { p.SetTestTimeout(std::chrono::seconds(45)); }},
        {"ignoring file size limits overrides the download limit",
         {"-u", "example-host", "-g", "-b", "100"},
         [](SshTestSessionPolicy& p) { p.SetMaxDownloadBytes(2147483647); }},
        {"download limit",
         {"-u", "example-host", "-b", "100"},
         [](SshTestSessionPolicy& p) { p.SetMaxDownloadBytes(100); }},
        {"download limit 0",
         {"-u", "example-host", "-b", "0"},
         [](SshTestSessionPolicy& p) { p.SetMaxDownloadBytes(0); }},
        {"<Bytes.Invalid> keeps the default",
         {"-u", "example-host", "-b", "<Bytes.Invalid>"},
         [](SshTestSessionPolicy&) {}},
        {"commands exactly as long as the default limit",
         {"-u", "example-host", "-c", Encoded(thousandBytes)},
         [&thousandBytes](SshTestSessionPolicy& p) { p.SetCommands(thousandBytes); }},
        {"commands exactly as long as an explicit limit",
         {"-u", "example-host", "-c", Encoded("uname"), "-l", "5"},
         [](SshTestSessionPolicy& p) {
             p.SetCommands("uname");
             p.SetMaxCommandLength(5);
         }},
        {"settings and modes",
         {"-u", "example-host", "-i", "id-7", "-f", "/var/lib/vek/", "-d", "-6", "-x"},
         [](SshTestSessionPolicy& p) {
             p.SetTestId("id-7");
             p.SetDataDirectory("/var/lib/vek/");
             p.SetDebugModeStatus(true);
             p.SetIpv6ModeStatus(true);
             p.SetUnsecuredModeStatus(true);
         }},
        {"test id and URL at their limit of 1024 bytes",
         {"-u", "qo-ssh://" + std::string(1015, 'h'), "-i", std::string(1024, 'i')},
         [](SshTestSessionPolicy& p) {
             p.SetHostName(std::string(1015, 'h'));
             p.SetTestId(std::string(1024, 'i'));
         }},
        {"host keys in both forms",
         {"-u", "example-host", "-k", " SHA256:" + kKeyBase64 + " ,00" + kKeyHex.substr(2)},
         [](SshTestSessionPolicy& p) {
             std::vector<HostKeyFingerprint> keys(2);
             for (std::size_t i = 0; i < 32; ++i) {
                 keys[0][i] =
                     static_cast<unsigned char>(std::stoi(kKeyHex.substr(2 * i, 2), nullptr, 16));
             }
             keys[1] = keys[0];
             keys[1][0] = 0;
             p.SetExpectedHostKeys(keys);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SshTestSessionPolicy expected;
        expected.SetTestId("");
        expected.SetUsername("tester");
        expected.SetPassword("s3cret");
        expected.SetCommands("");
        expected.SetHostName("example-host");
        expected.SetPortNumber(22);
        expected.SetIpv6ModeStatus(false);
        expected.SetTestTimeout(std::chrono::seconds(30));
        expected.SetMaxDownloadBytes(5000000);
        expected.SetMaxCommandLength(1000);
        expected.SetDataDirectory("/tmp/");
        expected.SetDebugModeStatus(false);
        expected.SetUnsecuredModeStatus(false);
        row.expect(expected);

        auto policy = Sentinel();
        ASSERT_EQ(Run(WithCredentials(row.arguments), policy), "");
        ASSERT_NE(policy, nullptr);
        EXPECT_EQ(policy->GetTestId(), expected.GetTestId());
        EXPECT_EQ(policy->GetUsername().GetText(), expected.GetUsername().GetText());
        EXPECT_EQ(policy->GetPassword().GetText(), expected.GetPassword().GetText());
        EXPECT_EQ(policy->GetCommands(), expected.GetCommands());
        EXPECT_EQ(policy->GetHostName(), expected.GetHostName());
        EXPECT_EQ(policy->GetPortNumber(), expected.GetPortNumber());
        EXPECT_EQ(policy->IsIpv6Enabled(), expected.IsIpv6Enabled());
        EXPECT_EQ(policy->GetTestTimeout().count(), expected.GetTestTimeout().count());
        EXPECT_EQ(policy->GetMaxDownloadBytes(), expected.GetMaxDownloadBytes());
        EXPECT_EQ(policy->GetMaxCommandLength(), expected.GetMaxCommandLength());
        EXPECT_EQ(policy->GetDataDirectory(), expected.GetDataDirectory());
        EXPECT_EQ(policy->IsDebugModeEnabled(), expected.IsDebugModeEnabled());
        EXPECT_EQ(policy->IsUnsecuredModeEnabled(), expected.IsUnsecuredModeEnabled());
        EXPECT_EQ(policy->GetExpectedHostKeys(), expected.GetExpectedHostKeys());
    }
}

TEST_F(SshTestSessionPolicyFactoryTest, RefusesBadInputAndKeepsTheCallersPolicy) {
    struct Row {
        Arguments arguments;
        std::string message;
    };
    const std::string portRange = "UrlComponents: Port must be a number between 1 and 65'535. ";
    const auto tooLong = [](char flag) {
        return std::string("Incorrect input provided for option: -") + flag +
               ". The value is longer than 1024 bytes.";
    };
    const std::string kilo(1025, 'k');
    const Row rows[] = {
        {WithCredentials({"-u", "example-host", "-i", kilo}), tooLong('i')},
        {{"-u", "example-host", "-n", kilo, "-p", "s3cret"}, tooLong('n')},
        {WithCredentials({"-u", "qo-ssh://" + kilo}), tooLong('u')},
        {WithCredentials({"-u", "example-host", "-c", Encoded(std::string(1001, 'a'))}),
         "Command Length exceeds max allowed command length: 1000"},
        {WithCredentials({"-u", "example-host", "-c", Encoded("whoami"), "-l", "5"}),
         "Command Length exceeds max allowed command length: 5"},
        {WithCredentials({"-u", "example-host", "-l", "5"}),
         "Dependency option(-c) for option(-l) is not provided."},
        {WithCredentials({"-u", "example-host", "-c", Encoded("uname"), "-l", "0"}),
         "Incorrect input provided for option: -l. Input validation failed for value: 0"},
        {WithCredentials({"-u", "example-host", "-c", "d2hv*YW1p"}),
         "commands are not properly base64 encoded: d2hv*YW1p"},
        {WithCredentials({"-u", "example-host:0"}),
         "example-host:0 is not valid. Error: " + portRange +
             "Port number out of range. Provided: 0"},
        {WithCredentials({"-u", "example-host:22x"}),
         "example-host:22x is not valid. Error: " + portRange +
             "Port contains non-digit characters. Value: (22x)"},
        {WithCredentials({"-u", "qo-ssh://"}),
         "qo-ssh:// is not valid. Error: No hostname. Invalid URL: qo-ssh://"},
        {WithCredentials({"-u", "a:b:c"}),
         "a:b:c is not valid. Error: Host is supposed to be an IPv6 literal but it's not. host: "
         "a:b:c"},
        {WithCredentials({"-u", "example-host", "-t", "-1"}),
         "Incorrect input provided for option: -t. Input validation failed for value: -1"},
        {WithCredentials({"-u", "example-host", "-b", "-1"}),
         "Incorrect input provided for option: -b. Input validation failed for value: -1"},
        {{"-u", "example-host", "-p", "s3cret"}, "Expected option(-n) is not provided."},
        {WithCredentials({"-u", "example-host", "-k", kKeyHex + ", " + kKeyHex.substr(1) + " "}),
         "Invalid host key fingerprint: " + kKeyHex.substr(1) +
             ". Expected SHA256:<base64> or 64 hexadecimal characters."},
        // Neither password nor key: the password is what is missing.
        {{"-u", "example-host", "-n", "tester"}, "Expected option(-p) is not provided."},
        {{"-u", "example-host", "-n", "tester", "-a", ""}, "Expected option(-p) is not provided."},
        {WithCredentials({"-u", "example-host", "-a", ""}), "Expected option(-a) is not provided."},
        // The refusals never repeat the key, encoded or not.
        {WithCredentials({"-u", "example-host", "-a", "LS0tLS1CRUdJTi*"}),
         "private key (-a) is not properly base64 encoded."},
        {WithCredentials({"-u", "example-host", "-a", "LS0tLS1CRUdJTiBP=QQ"}),
         "private key (-a) is not properly base64 encoded."},
        {WithCredentials({"-u", "example-host", "-a", Encoded("my key")}),
         "The private key is not an OpenSSH or PEM private key."},
        {WithCredentials(
             {"-u", "example-host", "-a", Encoded("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5 me@host\n")}),
         "The private key is not an OpenSSH or PEM private key."},
        {WithCredentials({"-u", "example-host", "-a", Encoded(" " + kKeyText)}),
         "The private key is not an OpenSSH or PEM private key."},
        {WithCredentials({"-u", "example-host", "-a", Encoded("-----BEGIN")}),
         "The private key is not an OpenSSH or PEM private key."},
        {{"-u", "example-host", "-s", "-c", Encoded("uname")},
         "The handshake-only mode runs no commands."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        auto policy = Sentinel();
        const SshTestSessionPolicy* const held = policy.get();
        try {
            Run(row.arguments, policy);
            ADD_FAILURE() << "accepted";
        } catch (const XInvalidTestInputError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
        EXPECT_EQ(policy.get(), held);
        EXPECT_EQ(policy->GetTestId(), "sentinel");
    }
}

TEST_F(SshTestSessionPolicyFactoryTest, APrivateKeyMakesThePasswordItsOptionalPassphrase) {
    struct Row {
        const char* name;
        Arguments arguments;
        std::string password;
    };
    const std::string encoded = Encoded(kKeyText);
    const Row rows[] = {
        {"key alone", {"-u", "example-host", "-n", "tester", "-a", encoded}, ""},
        {"key and passphrase",
         {"-u", "example-host", "-n", "tester", "-p", "unlock", "--privateKey", encoded},
         "unlock"},
        {"attached", {"-u", "example-host", "-n", "tester", "-a" + encoded}, ""},
        {"long form with =", {"-u", "example-host", "-n", "tester", "--privateKey=" + encoded}, ""},
        // Base64 wrapped at 76 columns, as base64(1) writes it.
        {"wrapped",
         {"-u", "example-host", "-n", "tester", "-a",
          encoded.substr(0, 76) + "\n" + encoded.substr(76)},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SshTestSessionPolicy> policy;
        ASSERT_EQ(Run(row.arguments, policy), "");
        EXPECT_EQ(policy->GetPrivateKey().GetText(), kKeyText);
        EXPECT_EQ(policy->GetPassword().GetText(), row.password);
        // What the command line carried, so the session can overwrite it there.
        const std::string& given = policy->GetPrivateKeyArgument().GetText();
        const std::string& last = row.arguments.back();
        ASSERT_FALSE(given.empty());
        ASSERT_LE(given.size(), last.size());
        EXPECT_EQ(last.substr(last.size() - given.size()), given);
    }
}

TEST_F(SshTestSessionPolicyFactoryTest, ToStringShowsCredentialsOnlyInUnsecuredMode) {
    struct Row {
        Arguments arguments;
        std::string text;
    };
    const Row rows[] = {
        {WithCredentials({"-u", "qo-ssh://example-host:2222", "-i", "id-7", "-t", "0", "-c",
                          Encoded("uptime"), "-b", "100", "-d", "-f", "/var/lib/vek/"}),
         "Host: example-host, Port: 2222, Test ID: id-7, Timeout(s): 9223372036854775807, "
         "(Username and Password hidden in secured mode), Commands: uptime, Max Download Bytes: "
         "100, Max Command Length: 1000, Debug Mode: Enabled, Unsecured Mode: Disabled, Data "
         "Directory: /var/lib/vek/"},
        {WithCredentials({"-u", "example-host", "-x"}),
         "Host: example-host, Port: 22, Test ID: , Timeout(s): 30, Username: tester, Password: "
         "s3cret, Commands: , Max Download Bytes: 5000000, Max Command Length: 1000, Debug Mode: "
         "Disabled, Unsecured Mode: Enabled, Data Directory: /tmp/"},
        // Fingerprints are public, shown in every mode and in one form.
        {WithCredentials(
             {"-u", "example-host", "-k", kKeyHex + "," + "SHA256:" + kKeyBase64 + "="}),
         "Host: example-host, Port: 22, Test ID: , Timeout(s): 30, (Username and Password hidden "
         "in secured mode), Commands: , Max Download Bytes: 5000000, Max Command Length: 1000, "
         "Debug Mode: Disabled, Unsecured Mode: Disabled, Data Directory: /tmp/, Expected Host "
         "Keys: SHA256:" +
             kKeyBase64 + ", SHA256:" + kKeyBase64},
        // The key itself in no mode; the passphrase is the password.
        {{"-u", "example-host", "-n", "tester", "-p", "unlock", "-x", "-a", Encoded(kKeyText)},
         "Host: example-host, Port: 22, Test ID: , Timeout(s): 30, Username: tester, Password: "
         "unlock, Private Key: (given), Commands: , Max Download Bytes: 5000000, Max Command "
         "Length: 1000, Debug Mode: Disabled, Unsecured Mode: Enabled, Data Directory: /tmp/"},
        {{"-u", "example-host", "-n", "tester", "-a", Encoded(kKeyText)},
         "Host: example-host, Port: 22, Test ID: , Timeout(s): 30, (Username and Password hidden "
         "in secured mode), Private Key: (given), Commands: , Max Download Bytes: 5000000, Max "
         "Command Length: 1000, Debug Mode: Disabled, Unsecured Mode: Disabled, Data Directory: "
         "/tmp/"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<SshTestSessionPolicy> policy;
        ASSERT_EQ(Run(row.arguments, policy), "");
        EXPECT_EQ(policy->ToString(), row.text);
    }
}

}  // namespace
}  // namespace Ssh
