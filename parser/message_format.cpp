/*
 * Fills message templates by plain text search, working on the function's own copy of the message.
 */
#include "parser/message_format.h"

namespace kelv::parser {

namespace {

void replaceFirst(std::string& text, const char* placeholder, const std::string& value) {
  // A text without the placeholder stays as it is; the 2 below is the length of "%0" or "%1".
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, 2, value);
}

}  // namespace

std::string formatMessage(std::string message, const std::string& arg0) {
  replaceFirst(message, "%0", arg0);
  return message;
}

std::string formatMessage(std::string message, const std::string& arg0, const std::string& arg1) {
  replaceFirst(message, "%0", arg0);
  replaceFirst(message, "%1", arg1);
  return message;
}

}  // namespace kelv::parser
