// Parsing of the simulator's options and its help text.
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "sim_items.h"

namespace handset_sim {

namespace {

// Turns the argument list into simulator options and supplies the help text. ParseCommandLine
// walks the arguments once, changes texts into item data, identity fields and fault counts, and
// stops at the first mistake through Bad, which throws with the option's name in front. Item
// options all end up in the same preset map, so the later of two options for one item wins. The
// faults refuse_write, vanish and hang_at_write have no option here and can be set only from code.
[[noreturn]] void Bad(std::string_view option, std::string_view why)
{
    throw std::invalid_argument(std::string(option) + ": " + std::string(why));
}

// Accepts the text only if all of it is a number within low and high, both included. For 12x
// parsing stops at the x, short of the end, and a number too large for int comes back as an error
// code; both are refused with the same message.
int Number(std::string_view option, std::string_view text, int low, int high)
{
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value < low || value > high) {
        Bad(option, "wants a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

std::uint16_t ItemNumber(std::string_view option, std::string_view text)
{
    // The range check comes before the cast, so the narrowing never loses a bit.
    return static_cast<std::uint16_t>(Number(option, text, 0, 0xFFFF));
}

// "A:B" split at the first colon or equals sign.
std::pair<std::string_view, std::string_view> Split(std::string_view option, std::string_view text, char at)
{
    // Only the first separator counts: 1943:2 gives 1943 and 2, and any further separator stays in
    // the second part, to be refused when that is parsed. Both parts are views into the argument,
    // so nothing is copied.
    const std::size_t p = text.find(at);
    if (p == std::string_view::npos) Bad(option, std::string("wants the form ...") + at + "...");
    return {text.substr(0, p), text.substr(p + 1)};
}

void PutItem(SimulatorOptions& o, std::uint16_t item, std::span<const std::uint8_t> data)
{
    // Data shorter than an item is filled up with zeros, and the min keeps longer data from
    // running past the end. The whole item is replaced, so nothing of an earlier preset for it
    // remains.
    ItemData bytes{};
    std::copy_n(data.begin(), std::min(data.size(), bytes.size()), bytes.begin());
    o.presets[item] = bytes;
}

} // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args)
{
    CommandLine cl;
    SimulatorOptions& o = cl.options;
    // Stands for no real upper limit where an option takes a count.
    constexpr int kMany = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view opt = args[i];
        // Returns at once, so help works without --link and whatever follows it is not looked at.
        // A mistake before it still throws.
        if (opt == "--help" || opt == "-h") {
            cl.help = true;
            return cl;
        }
        if (opt == "--silent") {
            o.faults.silent = true;
            continue;
        }
        if (opt == "--babble") {
            o.faults.babble = true;
            continue;
        }
        if (opt == "--verbose") {
            o.verbose = true;
            continue;
        }
        // Has to name the same options as the chain of comparisons below. An option with a branch
        // but missing here is refused as unknown; one listed here without a branch would swallow
        // its value and do nothing.
        static constexpr std::string_view kWithValue[] = {
            "--link",      "--nv",          "--meid",          "--esn",    "--sn",         "--process-flags",
            "--mode",      "--item",        "--spc",           "--model",  "--sw-version", "--answer-from-connection",
            "--fail-item", "--corrupt-crc", "--corrupt-write", "--garbage"};
        // Checked before the value is fetched, so a mistyped option at the end of the line is
        // reported as unknown and not as lacking a value.
        if (std::find(std::begin(kWithValue), std::end(kWithValue), opt) == std::end(kWithValue))
            Bad(opt, "is not an option");
        if (i + 1 >= args.size()) Bad(opt, "wants a value");
        // Moves the index on, so the loop does not read the value as an option. The value is taken
        // as it stands, even if it begins with dashes.
        const std::string_view v = args[++i];
        if (opt == "--link") {
            o.link_path = v;
        } else if (opt == "--nv") {
            o.nv_file = v;
        } else if (opt == "--meid") {
            const auto item = MeidItem(v);
            // Bad does not return, so the dereference after it is reached only with a value. The
            // other checks below rely on this too.
            if (!item) Bad(opt, "wants fourteen hexadecimal digits");
            o.presets[diag::kNvMeid.number] = *item;
        } else if (opt == "--esn") {
            const auto item = EsnItem(v);
            if (!item) Bad(opt, "wants eight hexadecimal digits");
            o.presets[diag::kNvEsn.number] = *item;
        } else if (opt == "--sn") {
            const auto sn = SerialFromText(v);
            if (!sn) Bad(opt, "wants sixteen characters 0-9 or A-Z");
            // The sixteen characters fill two items: the first eight go into one and the last
            // eight into the other, each at bytes 0 to 7 with zeros after them.
            PutItem(o, diag::kNvSnFirst.number, std::span(*sn).first(8));
            PutItem(o, diag::kNvSnSecond.number, std::span(*sn).subspan(8));
        } else if (opt == "--process-flags") {
            const auto flags = FlagsFromText(v);
            if (!flags) Bad(opt, "wants up to eight digits, one a station");
            // All eight flags are written, so 11 also sets the flags of the remaining stations to
            // zero.
            PutItem(o, diag::kNvProcessCtrl.number, *flags);
        } else if (opt == "--mode") {
            const std::uint8_t mode = static_cast<std::uint8_t>(Number(opt, v, 0, 255));
            // Only byte 0 carries the mode; the rest of the item becomes zero.
            PutItem(o, diag::kNvMode.number, std::span(&mode, 1));
        } else if (opt == "--item") {
            const auto [item, hex] = Split(opt, v, '=');
            // For 453=01 the item is 453 and byte 0 becomes 1. Nothing after the equals sign is
            // valid too and presets the item as all zeros.
            const auto data = ItemFromHex(hex);
            if (!data) Bad(opt, "wants up to 128 bytes in hexadecimal after '='");
            o.presets[ItemNumber(opt, item)] = *data;
        } else if (opt == "--spc") {
            // Needs both tests: the length alone would let letters through, and the digits alone
            // would let any length through.
            if (v.size() != 6 || v.find_first_not_of("0123456789") != std::string_view::npos)
                Bad(opt, "wants six digits");
            o.identity.spc = v;
        } else if (opt == "--model") {
            o.identity.model = v;
        } else if (opt == "--sw-version") {
            o.identity.sw_version = v;
        } else if (opt == "--answer-from-connection") {
            // The lowest value is 1, the first opening of the port, which means no silence at all.
            o.faults.answer_from_connection = Number(opt, v, 1, kMany);
        } else if (opt == "--fail-item") {
            const auto [item, times] = Split(opt, v, ':');
            // Different items add up over repeated options, while a second count for the same item
            // replaces the first. A count of 0 is allowed and leaves the item without a fault.
            o.faults.fail_item[ItemNumber(opt, item)] = Number(opt, times, 0, kMany);
        } else if (opt == "--corrupt-crc") {
            o.faults.corrupt_crc = Number(opt, v, 0, kMany);
        } else if (opt == "--corrupt-write") {
            const auto [item, times] = Split(opt, v, ':');
            o.faults.corrupt_write[ItemNumber(opt, item)] = Number(opt, times, 0, kMany);
        } else if (opt == "--garbage") {
            o.faults.garbage = Number(opt, v, 0, kMany);
        }
    }
    // Can be checked only after the loop, since the options may come in any order.
    if (o.link_path.empty()) Bad("--link", "is needed: where the station finds the port");
    return cl;
}

std::string HelpText()
{
    // A raw string, so line breaks and quotes stand as typed, but a closing parenthesis followed
    // by a double quote would end it. The %d in the text is for the reader: main prints it with
    // fputs, which does not treat it as a format. The defaults named here repeat those in Identity
    // and have to be changed along with them.
    return R"(Usage: handset-sim --link PATH [options]

A simulated CDMA handset on its diagnostic port, for a station without a handset on
its fixture. It opens a pseudo-terminal, makes it reachable as the symbolic link PATH
and answers the station's diagnostic requests (version, extended build identifier,
SPC, NV read and write) from its NV memory until it is stopped (Ctrl-C). A path that
exists and is not a symbolic link is never replaced.

Putting it on a station:
  1. Start it:   handset-sim --link /tmp/meid-sim/ttyDIAG0 --nv /tmp/meid-sim/handset.nv
  2. In the product's system settings file, config/<product>/<product>_system.ini,
     section [Common], point the station's ports at the link with %d for the number:
         DiagPortPattern=/tmp/meid-sim/ttyDIAG%d
  3. In the product configuration file, config/<product>/<product>_config.txt, give
     the port number the link ends in:   ComPort=0
     The station then opens /tmp/meid-sim/ttyDIAG0 (without the key it opens
     /dev/ttyUSB<ComPort>, a real handset's port).
  4. Give the station the simulator's SPC (the key SPC in the product's section,
     000000 unless --spc says otherwise) and, with VersionControl set, the model and
     software version of --model and --sw-version.
  Stop the simulator and start it again with the same --nv file to put the same
  handset on the fixture again.

Handset:
  --link PATH                   the link to create (its folder is made if missing)
  --nv FILE                     NV memory file: read at start when it exists, written
                                after every change (a new file renamed over the old)
  --meid HEX                    item 1943: fourteen hex digits (a fifteenth, the check
                                digit, may follow and is not stored)
  --esn HEX                     item 0: eight hex digits
  --sn TEXT                     items 567 and 569: sixteen characters 0-9, A-Z
  --process-flags DIGITS        item 570: one digit a station, e.g. 11 for stations 1, 2
  --mode N                      item 453: the mode byte (0 lets the station write)
  --item N=HEX                  any item N: up to 128 bytes in hex
  --spc DIGITS                  the service programming code (default 000000)
  --model TEXT                  model name in the build identifier (default MEIDSIM)
  --sw-version TEXT             software version (default SIM_V1.00)
  Items given here are written over what the --nv file holds. An item never written
  reads as "never written" (status 5).

Faults:
  --answer-from-connection N    stay silent on connections 1 to N-1 and answer from
                                the Nth on. A connection is one opening of the port by
                                the station (counted from the pseudo-terminal's open
                                events); the station opens it again after each
                                unanswered version request, up to ten times.
  --fail-item ITEM:COUNT        answer the next COUNT requests (read or write) of the
                                item with a failed status (4); may be repeated
  --corrupt-crc COUNT           send the next COUNT answers with a wrong CRC
  --corrupt-write ITEM:COUNT    carry out the next COUNT writes of the item and answer
                                each with a wrong CRC; may be repeated
  --garbage COUNT               send noise and a well-framed nonsense packet in place of
                                the next COUNT answers
  --babble                      never answer; stream bytes without a frame's end flag
                                for as long as the port is open
  --silent                      never answer

Other:
  --verbose                     one line per connection and request on standard error
  --help                        this text
)";
}

} // namespace handset_sim
