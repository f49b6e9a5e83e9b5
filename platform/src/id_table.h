// Values handed out under numbers: host windows and device contexts. A
// number is never 0 and never one still out, even after the count wraps.
// Not locked: each user holds its own lock around it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>

namespace platform {

template <typename Id, typename Value>
class IdTable {
 public:
  Id Add(Value value) {
    Id id;
    do {
      id = next_++;
    } while (id == 0 || values_.contains(id));
    values_.emplace(id, std::move(value));
    return id;
  }

  // Nothing when `id` is not out.
  Value* Find(Id id) {
    const auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
  }

  void Remove(Id id) { values_.erase(id); }

  std::size_t size() const { return values_.size(); }

 private:
  std::unordered_map<Id, Value> values_;
  Id next_ = 1;
};

}  // namespace platform
