// The update document read with the system's XML parser (MSXML): the texts of the root
// element's child elements.
#pragma once

#include <optional>
#include <string>

#include "launcher/core/update_document.h"

namespace launcher {

// Nothing when the bytes are not a well-formed document in a known encoding. External
// entities and document type definitions are never fetched. COM must be initialised on
// the calling thread.
std::optional<UpdateDocument> ParseUpdateDocument(const std::string& bytes);

}  // namespace launcher
