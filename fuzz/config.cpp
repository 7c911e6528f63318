// Any text read as moxlet.json, then saved and read again, gives back the same configuration,
// and its host-list CSV copy reads back field for field.

#include <string>
#include <unordered_set>
#include <vector>

#include "storage/config.h"
#include "support.h"
#include "text/csv.h"

using namespace hostlark;
using fuzz::require;

// Parses the input once and takes the result as the reference for two round trips, one through
// JSON and one through the host CSV. The input text itself is never compared, so what matters is
// that a loaded configuration is stable, not that it matches the input. The first broken check
// ends the run inside require.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Config loaded = parse_config(fuzz::as_text(data, size));

    std::unordered_set<std::string> names;
    // insert gives false in second for a name already in the set, so two loaded hosts sharing a
    // name fail here.
    for (const HostConfig& host : loaded.hosts)
        require(names.insert(host.name).second, "a name is loaded once", host.name);

    const std::string saved = config_json(loaded);
    const Config reloaded = parse_config(saved);
    require(reloaded == loaded, "a saved configuration loads back as it was", saved);
    require(config_json(reloaded) == saved, "saving again writes the same file", saved);

    const std::string csv = hosts_csv(loaded.hosts);
    CsvReader reader(csv);
    std::vector<std::string> fields;
    require(reader.next(fields) && !reader.malformed() &&
                fields == std::vector<std::string>{"name", "interval_m", "group", "alias"},
            "the host CSV starts with its header", csv);
    for (const HostConfig& host : loaded.hosts) {
        // A host with no alias and one with an empty alias both expect an empty last field.
        const std::vector<std::string> expected{host.name, std::to_string(host.interval_m),
                                                host.group, host.alias.value_or("")};
        require(reader.next(fields) && !reader.malformed() && fields == expected,
                "each host reads back from the CSV copy as written", csv);
    }
    require(!reader.next(fields), "the CSV copy holds nothing more", csv);
    return 0;
}
