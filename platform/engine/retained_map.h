#pragma once

#include <map>
#include <string>

namespace eng {

// The caches' name -> object maps, each entry holding one reference of its object.

// Retains obj under name; an object already there is released and replaced. Null is ignored.
template <typename T>
void retainedMapPut(std::map<std::string, T *> &map, const std::string &name, T *obj) {
    if (!obj)
        return;
    obj->retain();
    auto it = map.find(name);
    if (it != map.end()) {
        it->second->release();
        it->second = obj;
    } else {
        map.emplace(name, obj);
    }
}

template <typename T>
T *retainedMapFind(const std::map<std::string, T *> &map, const std::string &name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

// Drops the entry, then its reference (the object may go away during its release).
template <typename T>
void retainedMapErase(std::map<std::string, T *> &map, const std::string &name) {
    auto it = map.find(name);
    if (it == map.end())
        return;
    T *obj = it->second;
    map.erase(it);
    obj->release();
}

} // namespace eng
