#include "sheets/XmlParts.h"

#include <cstdint>
#include <cstring>

#include <expat.h>

#include "sheets/SheetReading.h"

namespace ql {

namespace {

// Names are taken by their local part, after any prefix ("x:row", "r:id"): the parts of a
// workbook are read by element names alone, which is also faster than expat's namespace
// processing.
constexpr char kPrefixSeparator = ':';
// Markup that expat must hold whole (a tag with its attributes, a comment) larger than this
// fails: no workbook has such, and expat would hold it in memory.
constexpr std::int64_t kMaxMarkupBytes = 16 << 20;

XML_Parser Expat(void* parser) { return static_cast<XML_Parser>(parser); }

// One pass over the name: names are short, and there are several for every cell.
std::string_view LocalName(const char* name) {
    const char* local = name;
    const char* at = name;
    for (; *at != '\0'; ++at)
        if (*at == kPrefixSeparator) local = at + 1;
    return {local, static_cast<std::size_t>(at - local)};
}

}  // namespace

std::optional<std::string_view> XmlAttribute(const char** attributes, std::string_view name) {
    for (; attributes && attributes[0]; attributes += 2)
        if (LocalName(attributes[0]) == name) return std::string_view(attributes[1]);
    return std::nullopt;
}

XmlPartParser::XmlPartParser(ZipReader& zip, std::string part, XmlHandler& handler)
    : zip_(zip), part_(std::move(part)), handler_(handler), parser_(nullptr) {
    zip_.Open(part_);  // before the parser exists: a failure here leaves nothing to free
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_Parser p = Expat(parser_);
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, OnStart, OnEnd);
    XML_SetCharacterDataHandler(p, OnText);
    XML_SetStartDoctypeDeclHandler(p, OnDoctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlPartParser::~XmlPartParser() {
    if (parser_) XML_ParserFree(Expat(parser_));
}

bool XmlPartParser::Parse() {
    XML_Parser p = Expat(parser_);
    if (finished_) return false;
    if (suspended_) {
        suspended_ = false;
        if (Check(XML_ResumeParser(p))) return true;
        if (lastFed_) {
            finished_ = true;
            return false;
        }
    }
    for (;;) {
        const std::string_view piece = zip_.NextPiece();
        lastFed_ = piece.empty();
        fed_ += static_cast<std::int64_t>(piece.size());
        if (Check(Feed(piece))) return true;
        if (fed_ - lastEvent_ > kMaxMarkupBytes)
            throw SheetError("The workbook's part " + part_ + " holds markup of more than 16 MiB without a "
                             "break (near line " + std::to_string(XML_GetCurrentLineNumber(p)) +
                             "): the file is damaged or built to exhaust memory, and is not read.");
        if (lastFed_) {
            finished_ = true;
            return false;
        }
    }
}

// A piece into expat's own buffer (it may keep part of it while paused); the end of the
// part as a last call without bytes, which needs no buffer.
int XmlPartParser::Feed(std::string_view piece) {
    XML_Parser p = Expat(parser_);
    if (piece.empty()) return XML_Parse(p, nullptr, 0, XML_TRUE);
    void* buffer = XML_GetBuffer(p, static_cast<int>(piece.size()));
    if (!buffer) throw std::bad_alloc();
    std::memcpy(buffer, piece.data(), piece.size());
    return XML_ParseBuffer(p, static_cast<int>(piece.size()), XML_FALSE);
}

// True when the parser was paused; throws on a failure.
bool XmlPartParser::Check(int status) {
    if (error_) std::rethrow_exception(error_);
    if (status == XML_STATUS_SUSPENDED) {
        suspended_ = true;
        return true;
    }
    if (status == XML_STATUS_ERROR) {
        XML_Parser p = Expat(parser_);
        throw SheetError("The workbook's part " + part_ + " is not well-formed XML (line " +
                         std::to_string(XML_GetCurrentLineNumber(p)) + ": " +
                         XML_ErrorString(XML_GetErrorCode(p)) + ").");
    }
    return false;
}

void XmlPartParser::Pause() { XML_StopParser(Expat(parser_), XML_TRUE); }

void XmlPartParser::Fail(std::exception_ptr error) {
    if (!error_) error_ = error;
    XML_StopParser(Expat(parser_), XML_FALSE);
}

void XmlPartParser::OnStart(void* self, const char* name, const char** attributes) {
    auto& parser = *static_cast<XmlPartParser*>(self);
    if (parser.error_) return;
    parser.lastEvent_ = XML_GetCurrentByteIndex(Expat(parser.parser_));
    try {
        parser.handler_.Start(LocalName(name), attributes);
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void XmlPartParser::OnEnd(void* self, const char* name) {
    auto& parser = *static_cast<XmlPartParser*>(self);
    if (parser.error_) return;
    parser.lastEvent_ = XML_GetCurrentByteIndex(Expat(parser.parser_));
    try {
        parser.handler_.End(LocalName(name));
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void XmlPartParser::OnText(void* self, const char* text, int length) {
    auto& parser = *static_cast<XmlPartParser*>(self);
    if (parser.error_) return;
    parser.lastEvent_ = XML_GetCurrentByteIndex(Expat(parser.parser_));
    try {
        parser.handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        parser.Fail(std::current_exception());
    }
}

void XmlPartParser::OnDoctype(void* self, const char*, const char*, const char*, int) {
    auto& parser = *static_cast<XmlPartParser*>(self);
    parser.Fail(std::make_exception_ptr(SheetError(
        "The workbook's part " + parser.part_ +
        " holds a document type declaration, which a workbook never has: the file is not read "
        "(its entities are neither expanded nor loaded).")));
}

bool ParseXmlPart(ZipReader& zip, const std::string& part, XmlHandler& handler) {
    if (!zip.Has(part)) return false;
    XmlPartParser parser(zip, part, handler);
    while (parser.Parse()) {
    }
    return true;
}

}  // namespace ql
