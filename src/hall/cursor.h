// The cursor of a page of a table as a client holds it: the page's end, signed by the database's
// secret so that no client can make the hall show a rank its table does not give.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hall/storage.h"

namespace vorbalix::hall {

// A token of letters, digits and dots; clients are to treat it as opaque.
std::string EncodeCursor(const Cursor& cursor, std::string_view secret);

// Nullopt unless `token` is one EncodeCursor gave with this secret.
std::optional<Cursor> DecodeCursor(std::string_view token, std::string_view secret);

}  // namespace vorbalix::hall
