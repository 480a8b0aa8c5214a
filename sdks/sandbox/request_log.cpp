/*
 * Keeps a numbered log of ad requests behind one mutex, hands readers copies so that later appends
 * cannot touch what they hold, and turns single records into JSON.
 */
#include "sdks/sandbox/request_log.h"

#include <nlohmann/json.hpp>

namespace hv::sdks {

nlohmann::json toJson(const AdRequestRecord& r) {
  nlohmann::json j = {{"seq", r.seq}, {"network", r.network}, {"op", r.op}};
  if (!r.format.empty()) j["format"] = r.format;
  if (!r.adUnitId.empty()) j["adUnitId"] = r.adUnitId;
  if (!r.extras.empty()) j["extras"] = r.extras;
  // Both dimensions follow the size name, so a width of 0 is still written for a banner and left
  // out for records without a size.
  if (!r.size.empty()) {
    j["size"] = r.size;
    j["width"] = r.width;
    j["height"] = r.height;
  }
  if (!r.position.empty()) j["position"] = r.position;
  return j;
}

void RequestLog::add(AdRequestRecord record) {
  std::lock_guard lock(mutex_);
  record.seq = next_++;
  records_.push_back(std::move(record));
}

std::vector<AdRequestRecord> RequestLog::all() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<AdRequestRecord> RequestLog::find(const std::string& network, const std::string& op) const {
  std::lock_guard lock(mutex_);
  std::vector<AdRequestRecord> out;
  for (const auto& r : records_)
    if (r.network == network && r.op == op) out.push_back(r);
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  // The counter is not reset: after records 1 to 3 and a clear, the next record is 4.
  records_.clear();
}

}  // namespace hv::sdks
