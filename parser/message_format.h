#pragma once
#include <string>

namespace kelv::parser {

// Replaces the first "%0" by arg0 (and then the first "%1" by arg1).
std::string formatMessage(std::string message, const std::string& arg0);
std::string formatMessage(std::string message, const std::string& arg0, const std::string& arg1);

}  // namespace kelv::parser
