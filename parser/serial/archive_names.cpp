/*
 * Joins the distinct names into one text with end offsets, narrows the name numbers to 16 bits,
 * and lends that storage out as plain pointers.
 */
#include <limits>
#include <stdexcept>

#include "parser/serial/ast_serializer.h"

namespace kelv::parser {

// The table owns nothing: the layout must outlive it and stay unchanged.
ArchiveNameTable ArchiveNameLayout::table() const {
  ArchiveNameTable table;
  table.text = text.data();
  table.ends = ends.data();
  table.count = ends.size();
  table.order = order.data();
  table.orderSize = order.size();
  return table;
}

ArchiveNameLayout layOutNames(const ArchiveNames& names) {
  // Numbers start at 0, so 65536 names still fit, the last being number 65535.
  if (names.distinct.size() > std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1) {
    throw std::length_error("the archive holds more distinct names than its table can number");
  }
  ArchiveNameLayout layout;
  for (const auto& name : names.distinct) {
    layout.text += name;
    if (layout.text.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("the archive's names are too long for their table");
    }
    layout.ends.push_back(static_cast<std::uint32_t>(layout.text.size()));
  }
  layout.order.reserve(names.order.size());
  // Narrowing loses nothing while each number indexes the distinct list, whose size was checked
  // above.
  for (const std::uint32_t number : names.order) layout.order.push_back(static_cast<std::uint16_t>(number));
  return layout;
}

}  // namespace kelv::parser
