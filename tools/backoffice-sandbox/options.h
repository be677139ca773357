#pragma once

// The sandbox's command line: where it listens, what it seeds and the demo credentials.

#include <optional>
#include <string>
#include <vector>

struct SandboxOptions {
    std::string host = "127.0.0.1";
    int port = 0; // 0 = any free port
    bool tls = false;
    std::string stateDir; // empty = a fresh temporary folder, removed at exit
    bool quiet = false; // no credentials banner on stderr
    bool exitWithParent = false;

    std::vector<std::string> activationCodes; // defaults to {"123456"} when none is given
    std::string cashierPin = "1234";
    std::string secondCashierPin = "5678";
    std::string supervisorPin = "2468";
    std::string managerPin = "1357";
    std::string managerEmail = "manager@mukuvisi.example";
    std::string managerPassword = "sandbox-manager";
    std::string managerRole = "MANAGER";

    std::optional<int> productCount; // empty = the hand-written demo catalog
    bool fiscalization = false;
    double vatPercent = 15.0;
    std::string posVersion = "0.0.1";
    std::string posNotes = "Sandbox build.";
};

// Reads the command line; throws std::invalid_argument with a sentence on a bad option.
// Returns none when the caller asked for help (the usage text has been printed).
std::optional<SandboxOptions> parseOptions(int argc, char **argv);

std::string usageText();
