/*
 * Turns the argument list into a SandboxOptions in one pass from left to right, and builds the
 * usage text. Each option that takes a value pulls it from the next argument, and small checkers
 * turn it into a number, a PIN or a switch. A value they refuse ends the pass with
 * std::invalid_argument and a sentence that names the option. Fields whose option is absent keep
 * the defaults of the struct, except the activation codes, which get theirs after the pass. The
 * fault names in the usage text come from kFaultKinds, so a kind added there shows up here by
 * itself.
 */
#include "options.h"

#include "faults.h"

#include <iostream>
#include <regex>
#include <stdexcept>

namespace {

bool isLoopback(const std::string &host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Accepts the text only if std::stoi consumed all of it: for "80x" it stops after 2 of 3
// characters, so the value is refused. Both bounds are included.
int toInt(const std::string &option, const std::string &text, int min, int max)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception &) {
        // stoi throws for text without a number and for one too large for int. A count of 0 then
        // differs from the size of any non-empty text, so both cases reach the same message below.
        used = 0;
    }
    // Empty text needs its own test, because its size equals a count of 0.
    if (used != text.size() || text.empty() || value < min || value > max)
        throw std::invalid_argument(option + " needs a whole number from " + std::to_string(min)
            + " to " + std::to_string(max) + ", not '" + text + "'");
    return value;
}

// The PIN stays text, so a leading zero survives: "0123" is not the same as "123", which is
// refused.
std::string checkedPin(const std::string &option, const std::string &pin)
{
    if (!std::regex_match(pin, std::regex("[0-9]{4}")))
        throw std::invalid_argument(option + " needs four digits, not '" + pin + "'");
    return pin;
}

bool onOff(const std::string &option, const std::string &text)
{
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    throw std::invalid_argument(option + " takes on or off, not '" + text + "'");
}

// "status500, status400, …", wrapped under the usage text's column of descriptions.
std::string faultKindNames()
{
    std::string names;
    std::size_t lineLength = 0;
    // Must loop by reference: the last name, which gets no comma, is recognised by its address in
    // the array, and a copy would have another address.
    for (const FaultKindName &kind : kFaultKinds) {
        const std::string name = std::string(kind.key) + (&kind == &kFaultKinds.back() ? "" : ",");
        // The 1 is the space before the name. The first four names fill 43 characters;
        // "malformed," would make it 43 + 10 + 1 = 54, so it starts a new line.
        if (lineLength > 0 && lineLength + name.size() + 1 > 50) {
            // The 27 spaces repeat the description column of the usage text below; move both
            // together.
            names += "\n" + std::string(27, ' ');
            lineLength = 0;
        } else if (lineLength > 0) {
            names += ' ';
            ++lineLength;
        }
        names += name;
        lineLength += name.size();
    }
    return names;
}

} // namespace

std::string usageText()
{
    // The raw string ends right after the padding of the KIND line, so that the first fault name
    // lands in the description column.
    return R"(usage: backoffice-sandbox [options]

  --host ADDR              loopback address to listen on (127.0.0.1)
  --port N                 port, 0 for any free one (0)
  --tls                    serve HTTPS with a self-signed certificate kept in the state folder
  --state DIR              folder for the SQLite file and certificate (a temporary folder,
                           removed at exit); the demo data is seeded when the file is new
  --quiet                  do not print the demo credentials on stderr
  --exit-with-parent       stop when the process that started the sandbox ends (Linux)

  --activation-code CODE   a single-use six-digit store code; repeat for more (123456)
  --cashier-pin PIN        PIN of cashier Tendai Moyo (1234)
  --second-cashier-pin PIN PIN of cashier Rudo Chikore (5678)
  --supervisor-pin PIN     PIN of supervisor Farai Ncube (2468)
  --manager-pin PIN        PIN of store manager Nyasha Dube (1357)
  --manager-email TEXT     manager sign-in e-mail (manager@mukuvisi.example)
  --manager-password TEXT  manager sign-in password (sandbox-manager)
  --manager-role ROLE      role returned at manager sign-in (MANAGER)

  --products N             seed N products instead of the demo catalog (load tests)
  --fiscalization on|off   tenant uses fiscal receipts (off)
  --vat PERCENT            default VAT rate sent to terminals (15)
  --pos-version TEXT       version published in /downloads/versions.json (0.0.1)
  --pos-notes TEXT         release notes published with it

Faults are injected while it runs, per request path (README, "Control endpoints for tests"):
  POST /__control/faults   {"onPath": "/api/sync/outbox", "KIND": COUNT, "delayMs": MS,
                           "trickleMs": MS}; the next COUNT requests on the path meet KIND
  DELETE /__control/faults removes every plan; GET lists those in force
  KIND is one of:          )"
        + faultKindNames() + "\n";
}

// A repeated option overwrites its earlier value, while activation codes add up. Help returns at
// once, so arguments after it are not looked at, but a bad option before it still throws.
std::optional<SandboxOptions> parseOptions(int argc, char **argv)
{
    SandboxOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(option + " needs a value");
            // Moves the loop's own index, so the loop does not read the value as the next option.
            // Call it once per option: a second call would take one more argument.
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            std::cout << usageText();
            return std::nullopt;
        } else if (option == "--host") {
            options.host = value();
            if (!isLoopback(options.host))
                throw std::invalid_argument(
                    "--host must be a loopback address, not '" + options.host + "'");
        } else if (option == "--port") {
            options.port = toInt(option, value(), 0, 65535);
        } else if (option == "--tls") {
            options.tls = true;
        } else if (option == "--state") {
            options.stateDir = value();
        } else if (option == "--quiet") {
            options.quiet = true;
        } else if (option == "--exit-with-parent") {
            options.exitWithParent = true;
        } else if (option == "--activation-code") {
            const std::string code = value();
            if (!std::regex_match(code, std::regex("[0-9]{6}")))
                throw std::invalid_argument(
                    "--activation-code needs six digits, not '" + code + "'");
            options.activationCodes.push_back(code);
        } else if (option == "--cashier-pin") {
            options.cashierPin = checkedPin(option, value());
        } else if (option == "--second-cashier-pin") {
            options.secondCashierPin = checkedPin(option, value());
        } else if (option == "--supervisor-pin") {
            options.supervisorPin = checkedPin(option, value());
        } else if (option == "--manager-pin") {
            options.managerPin = checkedPin(option, value());
        } else if (option == "--manager-email") {
            options.managerEmail = value();
        } else if (option == "--manager-password") {
            options.managerPassword = value();
        } else if (option == "--manager-role") {
            options.managerRole = value();
        } else if (option == "--products") {
            // Storing 0 still fills the optional, so "--products 0" differs from leaving the
            // option out.
            options.productCount = toInt(option, value(), 0, 10'000'000);
        } else if (option == "--fiscalization") {
            options.fiscalization = onOff(option, value());
        } else if (option == "--vat") {
            const std::string text = value();
            // The same whole-text test as in toInt, for a fraction: "15.5" passes, while "15%"
            // stops after 2 of 3 characters and is refused.
            std::size_t used = 0;
            try {
                options.vatPercent = std::stod(text, &used);
            } catch (const std::exception &) {
                used = 0;
            }
            if (used != text.size() || text.empty() || options.vatPercent < 0)
                throw std::invalid_argument("--vat needs a percentage, not '" + text + "'");
        } else if (option == "--pos-version") {
            options.posVersion = value();
        } else if (option == "--pos-notes") {
            options.posNotes = value();
        } else {
            // A stray word that no option took as its value ends here too.
            throw std::invalid_argument("unknown option " + option);
        }
    }
    // Added only after the loop, so codes given on the command line replace the default instead of
    // joining it.
    if (options.activationCodes.empty())
        options.activationCodes.push_back("123456");
    return options;
}
