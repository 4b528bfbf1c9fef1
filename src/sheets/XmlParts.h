#pragma once
// The XML parts of a workbook read through expat, streamed from the zip a piece at a
// time: document type declarations are refused (so no entity can be declared, expanded or
// loaded from outside), and malformed XML fails with the part's name and line.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "sheets/ZipMemory.h"

namespace ql {

// Element and attribute names come without their prefix.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view) {}
};

// The value of the attribute with this name (prefix left aside).
std::optional<std::string_view> XmlAttribute(const char** attributes, std::string_view name);

class XmlPartParser {
public:
    // The part must exist (ZipReader::Has); it becomes the zip's open entry.
    XmlPartParser(ZipReader& zip, std::string part, XmlHandler& handler);
    ~XmlPartParser();
    XmlPartParser(const XmlPartParser&) = delete;
    XmlPartParser& operator=(const XmlPartParser&) = delete;

    // Parses until the handler calls Pause or the part ends; false at the end.
    bool Parse();
    // From within a handler: stop after the current element; Parse goes on from there.
    void Pause();
    const std::string& Part() const { return part_; }

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnText(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    void Fail(std::exception_ptr error);
    int Feed(std::string_view piece);
    bool Check(int status);

    ZipReader& zip_;
    std::string part_;
    XmlHandler& handler_;
    void* parser_;
    std::exception_ptr error_;
    std::int64_t fed_ = 0;        // bytes handed to expat
    std::int64_t lastEvent_ = 0;  // where the latest element or text began
    bool suspended_ = false;
    bool lastFed_ = false;
    bool finished_ = false;
};

// Reads a whole part through the handler; false when there is no such part.
bool ParseXmlPart(ZipReader& zip, const std::string& part, XmlHandler& handler);

}  // namespace ql
