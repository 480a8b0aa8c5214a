/*
 * Keeps the table of how each sandbox network answers loads and changes it from JSON settings or a
 * command-line option. Both inputs are first turned into a list of checked changes, and the table
 * is touched only once the whole input has passed, so a fault leaves it as it was. Loads then take
 * their fill and latency from the table, each network and format having its own random sequence.
 * Network names are lowered before they become keys, which is what makes their case irrelevant.
 */
#include "sdks/sandbox/behaviour.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

namespace hv::sdks {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// One value to set, checked before anything changes.
struct Change {
  std::string network;
  // Several when the input named "*"; the change then goes to each of them.
  std::vector<AdFormat> formats;
  std::string key;
  nlohmann::json value;
};

// Returns an empty text when the value may be set. setValue() relies on this having passed, since
// its conversions throw on a value of the wrong type.
std::string checkValue(const std::string& key, const nlohmann::json& v) {
  if (key == "latency" || key == "jitter") {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
      return key + " must be a number of seconds, 0 or more";
  } else if (key == "fillRate") {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!v.is_number() || !(v.get<double>() >= 0.0 && v.get<double>() <= 1.0))
      return "fillRate must be a number from 0 to 1";
  } else if (key == "closeDelay" || key == "videoLength") {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
      return key + " must be a number of seconds, 0 or more";
  } else if (key == "error") {
    if (!v.is_string()) return "error must be a text";
  } else if (key == "rewardCheck") {
    if (!v.is_boolean()) return "rewardCheck must be true or false";
  } else if (key == "seed") {
    // The JSON parser marks whole numbers without a minus sign as unsigned, so 7 passes while -1
    // and 7.0 are refused. The upper limit keeps the value within uint32_t.
    if (!v.is_number_unsigned() || v.get<uint64_t>() > 0xffffffffu) return "seed must be a whole number from 0";
  } else {
    return "unknown key '" + key + "' (latency, jitter, fillRate, error, seed, closeDelay, videoLength, rewardCheck)";
  }
  return {};
}

void setValue(Behaviour& b, const std::string& key, const nlohmann::json& v) {
  if (key == "latency") b.latency = v.get<double>();
  else if (key == "jitter") b.jitter = v.get<double>();
  else if (key == "fillRate") b.fillRate = v.get<double>();
  else if (key == "error") b.error = v.get<std::string>();
  else if (key == "seed") b.seed = v.get<uint32_t>();
  else if (key == "closeDelay") b.closeDelay = v.get<double>();
  else if (key == "videoLength") b.videoLength = v.get<double>();
  else if (key == "rewardCheck") b.rewardCheck = v.get<bool>();
}

std::string formatsOf(const std::string& name, std::vector<AdFormat>& out) {
  if (name == "*") {
    // Expanded here, so the code that applies changes needs no wildcard case.
    out.assign(std::begin(kAdFormats), std::end(kAdFormats));
    return {};
  }
  auto f = formatFromName(name);
  if (!f) return "unknown ad format '" + name + "' (banner, interstitial, rewarded, native, *)";
  out = {*f};
  return {};
}

}  // namespace

const char* formatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Native: return "native";
  }
  return "?";
}

std::optional<AdFormat> formatFromName(std::string_view name) {
  for (AdFormat f : kAdFormats)
    if (lower(name) == formatName(f)) return f;
  return std::nullopt;
}

BehaviourTable::Entry& BehaviourTable::entry(std::string_view network, AdFormat format) {
  auto key = std::make_pair(lower(network), format);
  auto it = entries_.find(key);
  // A first use starts from the defaults, with the generator seeded as set() would seed it.
  if (it == entries_.end()) {
    Behaviour b;
    it = entries_.emplace(key, Entry{b, std::mt19937(b.seed)}).first;
  }
  return it->second;
}

Behaviour BehaviourTable::get(std::string_view network, AdFormat format) const {
  // Looks up without creating, so reading leaves the table unchanged.
  auto it = entries_.find(std::make_pair(lower(network), format));
  return it == entries_.end() ? Behaviour{} : it->second.behaviour;
}

void BehaviourTable::set(std::string_view network, AdFormat format, const Behaviour& behaviour) {
  Entry& e = entry(network, format);
  e.behaviour = behaviour;
  // Restarts the sequence even when the seed is the same, so changing only the latency also
  // replays the draws from the start.
  e.rng.seed(behaviour.seed);
}

std::pair<bool, double> BehaviourTable::draw(std::string_view network, AdFormat format) {
  Entry& e = entry(network, format);
  const Behaviour& b = e.behaviour;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Certain answers draw nothing, so a fill rate of 1 keeps the latencies' sequence.
  const bool filled = b.fillRate >= 1.0 ? true : b.fillRate <= 0.0 ? false : unit(e.rng) < b.fillRate;
  // Drawn after the fill and also for loads that fail, so the order of draws is fixed. With
  // latency 0.5, jitter 2 and a draw of 0.25 the load takes 1.0 seconds.
  const double latency = b.jitter > 0.0 ? b.latency + unit(e.rng) * b.jitter : b.latency;
  return {filled, latency};
}

namespace {

int applyChanges(BehaviourTable& table, const std::vector<Change>& changes) {
  // Applied per entry so that one entry restarts its draws once.
  std::map<std::pair<std::string, AdFormat>, Behaviour> touched;
  for (const Change& c : changes)
    for (AdFormat f : c.formats) {
      auto key = std::make_pair(lower(c.network), f);
      auto it = touched.find(key);
      // Starts from the current settings, so keys the input leaves out keep their values. Later
      // changes to the same entry build on this copy, and the last one for a key wins.
      if (it == touched.end()) it = touched.emplace(key, table.get(c.network, f)).first;
      setValue(it->second, c.key, c.value);
    }
  for (auto& [key, b] : touched) table.set(key.first, key.second, b);
  // Counts values as written: a latency under "*" is one, though it reaches four formats.
  return static_cast<int>(changes.size());
}

}  // namespace

Result<int> BehaviourTable::apply(const nlohmann::json& settings, std::string_view where) {
  const std::string at = std::string(where) + ": ";
  if (!settings.is_object()) return Failure{at + "the settings must be an object of networks"};
  std::vector<Change> changes;
  // The parser's objects iterate in sorted key order, and "*" sorts before letters. A named format
  // therefore overrides "*" wherever the two stand in the file.
  for (auto& [network, formats] : settings.items()) {
    if (!formats.is_object()) return Failure{at + network + ": must be an object of ad formats"};
    for (auto& [format, values] : formats.items()) {
      const std::string path = network + "." + format;
      Change c{network, {}, {}, {}};
      if (auto e = formatsOf(format, c.formats); !e.empty()) return Failure{at + path + ": " + e};
      if (!values.is_object()) return Failure{at + path + ": must be an object of values"};
      for (auto& [key, value] : values.items()) {
        if (auto e = checkValue(key, value); !e.empty()) return Failure{at + path + "." + key + ": " + e};
        c.key = key;
        c.value = value;
        changes.push_back(c);
      }
    }
  }
  return applyChanges(*this, changes);
}

// Items apply from left to right, so unlike in the JSON form a "*" placed last overrides the named
// formats before it. Commas split the items first, so an error text cannot contain one.
Result<int> BehaviourTable::applyOption(std::string_view option) {
  std::vector<Change> changes;
  size_t start = 0;
  while (start <= option.size()) {
    size_t end = option.find(',', start);
    if (end == std::string_view::npos) end = option.size();
    std::string item(option.substr(start, end - start));
    start = end + 1;
    // Empty items are skipped, which allows an empty option, a doubled comma or a trailing one.
    if (item.empty()) {
      if (end == option.size()) break;
      continue;
    }
    const size_t eq = item.find('=');
    const size_t dot1 = item.find('.');
    const size_t dot2 = dot1 == std::string::npos ? std::string::npos : item.find('.', dot1 + 1);
    // Both dots must come before the first equals sign, while later ones belong to the value. In
    // "AdMob.rewarded.latency=0.5" the dots are at 5 and 14 and the sign at 22, so the key is the
    // 7 characters from 15.
    if (eq == std::string::npos || dot2 == std::string::npos || dot2 > eq || dot1 == 0)
      return Failure{"'" + item + "': expected NETWORK.FORMAT.KEY=VALUE"};
    Change c{item.substr(0, dot1), {}, item.substr(dot2 + 1, eq - dot2 - 1), {}};
    if (auto e = formatsOf(item.substr(dot1 + 1, dot2 - dot1 - 1), c.formats); !e.empty())
      return Failure{"'" + item + "': " + e};
    const std::string text = item.substr(eq + 1);
    // Taken as it stands, without JSON quotes, so error=404 remains a text.
    if (c.key == "error") {
      c.value = text;
    } else {
      c.value = nlohmann::json::parse(text, nullptr, false);
      if (c.value.is_discarded()) c.value = text;  // reported by the check below
    }
    if (auto e = checkValue(c.key, c.value); !e.empty()) return Failure{"'" + item + "': " + e};
    changes.push_back(std::move(c));
  }
  return applyChanges(*this, changes);
}

}  // namespace hv::sdks
