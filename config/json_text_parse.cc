/*
 * Parses JSON text with a jsoncpp reader, turning the reader's exceptions into false, with the
 * message left in errors.
 */
#include "config/json_text_parse.h"

#include <memory>

bool ParseJsonText(const Json::CharReaderBuilder& builder, std::string_view text, Json::Value* root,
                   std::string* errors) {
  errors->clear();
  try {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), root, errors);
  } catch (const Json::Exception& e) {
    *errors = e.what();
    return false;
  }
}

// Uses the builder's default settings.
bool ParseJsonText(std::string_view text, Json::Value* root, std::string* errors) {
  return ParseJsonText(Json::CharReaderBuilder(), text, root, errors);
}
