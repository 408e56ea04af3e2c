#pragma once
// Compact text form of binary data, for identifiers and payloads sent in URLs and forms.
#include <cstddef>
#include <optional>
#include <string>

// Standard Base64 ("=" padding, no line breaks) of the bytes, zlib-compressed first when
// `compress` is set; "+" and "/" become "-" and "_" when `urlSafe` is set. length: the byte
// count in, the text length out. No value when compression failed.
std::optional<std::string> EncodeBase64Text(const void* bytes, std::size_t& length, bool urlSafe, bool compress);
