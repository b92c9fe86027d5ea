#pragma once
/// The engine's one reader of JSON data files (scenes, templates, materials, animation
/// controllers, the project settings, input scripts). It knows the file, the JSON path it stands
/// at and the faults found so far, so every bad file fails the same way:
/// "<file>: <JSON path>: expected <what>".
///
///     JsonReader r("materials/Road.json");
///     nlohmann::json doc;
///     if (!r.Parse(path, doc) || !r.ExpectObject(doc, {"color", "lit"}))
///         return r.FirstError();
///     r.Optional(doc, "lit", lit);

#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

class JsonReader {
public:
    /// Files nest objects and arrays at most this deep; deeper ones are refused while parsing, so
    /// no reader recurses without bound.
    static constexpr int MAX_DEPTH = 256;

    /// `file` is the name the errors show (a path, or a name like "materials/Road.json").
    explicit JsonReader(std::string file) : _file(std::move(file)) {}

    /// Reads and parses `path`. False, with the fault recorded, when the file cannot be read, is
    /// not JSON, holds a number no double can hold (with its JSON path) or nests deeper than
    /// MAX_DEPTH (with its JSON path).
    bool Parse(const std::filesystem::path& path, nlohmann::json& out);
    bool ParseText(const std::string& text, nlohmann::json& out);
    /// Frees a document leaf-first, leaving it empty: nlohmann's own teardown first moves every
    /// value of the tree onto a list of its own, which costs more than the freeing.
    static void Discard(nlohmann::json& document);

    /// The JSON path: members by name, array items by index.
    void Push(std::string_view key) { NextSegment().assign(key); }
    void Push(size_t index);
    void Pop() { --_depth; }
    std::string Where() const;
    /// "<file>: <JSON path>", for faults found later (references resolved after the read).
    std::string Location() const { return _file + ": " + Where(); }
    const std::string& File() const { return _file; }

    /// Records a fault at the current path; `what` says what was expected ("expected a number").
    void Fail(std::string_view what);
    /// Records a fault at the member `key` of the current path.
    void FailAt(std::string_view key, std::string_view what);
    /// Records a fault at a location taken earlier with Location().
    void FailAtLocation(const std::string& location, std::string_view what);
    /// Records an unknown member `key` of the current object, naming the members it may have.
    void FailUnknown(std::string_view key, const std::vector<std::string_view>& allowed);
    bool Failed() const { return !_errors.empty(); }
    const std::string& FirstError() const;
    const std::vector<std::string>& Errors() const { return _errors; }
    /// The faults as one message: the first few, one a line, and how many more there were.
    std::string Report() const;

    /// Values at the current path; on a mismatch they record a fault and leave `out` as it was.
    bool Read(const nlohmann::json& j, bool& out);
    /// A whole number that fits an int (no fraction, no wrap-around).
    bool Read(const nlohmann::json& j, int& out);
    /// A number that a float holds as a finite value.
    bool Read(const nlohmann::json& j, float& out);
    bool Read(const nlohmann::json& j, double& out);
    bool Read(const nlohmann::json& j, std::string& out);
    /// An array of exactly `count` finite float numbers.
    bool ReadFloats(const nlohmann::json& j, float* out, size_t count, std::string_view expected);
    /// "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a].
    bool ReadColor(const nlohmann::json& j, Color& out);

    /// An object whose members are all in `allowed`; each other member is a fault
    /// ("unknown field "x"; expected one of the fields a, b, c").
    bool ExpectObject(const nlohmann::json& j, std::initializer_list<std::string_view> allowed);
    bool ExpectObject(const nlohmann::json& j, const std::vector<std::string_view>& allowed);
    /// An array; false with a fault otherwise.
    bool ExpectArray(const nlohmann::json& j, std::string_view expected = "expected an array");

    /// Reads the member `key` of `object` when it is there (true when it is not).
    template <class T>
    bool Optional(const nlohmann::json& object, std::string_view key, T& out) {
        auto it = object.find(key);
        if (it == object.end())
            return true;
        Push(key);
        bool ok = Read(*it, out);
        Pop();
        return ok;
    }
    /// As Optional, but a missing member is a fault.
    template <class T>
    bool Required(const nlohmann::json& object, std::string_view key, T& out) {
        if (!object.contains(key)) {
            Fail("expected a field \"" + std::string(key) + "\"");
            return false;
        }
        return Optional(object, key, out);
    }

private:
    // The segments of the path are kept when popped (only _depth of them are in use), so that
    // walking a file reuses their buffers instead of making a string per member and item.
    std::string& NextSegment() {
        if (_depth == _path.size())
            _path.emplace_back();
        return _path[_depth++];
    }

    std::string _file;
    std::vector<std::string> _path;
    size_t _depth = 0;
    std::vector<std::string> _errors;
};
