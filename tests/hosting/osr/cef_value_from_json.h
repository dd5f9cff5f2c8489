// Engine values written as JSON text in tests (the accessibility updates the engine sends).
#pragma once

#include <json/json.h>

#include <memory>
#include <string>

#include "platform/cef/cef_values.h"

namespace orvel_test {

// Builds the engine value recursively, one fresh value per JSON node, so nested arrays and objects
// become nested lists and dictionaries of the same shape. Every JSON type has a case; a null JSON
// value gives an engine null value rather than a null pointer.
inline CefRefPtr<CefValue> CefValueFromJson(const Json::Value& json) {
  CefRefPtr<CefValue> value = CefValue::Create();
  switch (json.type()) {
    case Json::nullValue:
      value->SetNull();
      break;
    case Json::booleanValue:
      value->SetBool(json.asBool());
      break;
    case Json::intValue:
    // Signed and unsigned JSON integers both become engine ints through asInt, so the engine value
    // never records which of the two the text held.
    case Json::uintValue:
      value->SetInt(json.asInt());
      break;
    case Json::realValue:
      value->SetDouble(json.asDouble());
      break;
    case Json::stringValue:
      value->SetString(json.asString());
      break;
    case Json::arrayValue: {
      CefRefPtr<CefListValue> list = CefListValue::Create();
      // List slot i receives JSON element i, so element order is kept.
      for (Json::ArrayIndex i = 0; i < json.size(); ++i)
        list->SetValue(i, CefValueFromJson(json[i]));
      value->SetList(list);
      break;
    }
    case Json::objectValue: {
      CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
      // Each member is looked up again by its key and converted on its own; the dictionary holds
      // exactly the JSON object's keys.
      for (const std::string& key : json.getMemberNames())
        dictionary->SetValue(key, CefValueFromJson(json[key]));
      value->SetDictionary(dictionary);
      break;
    }
  }
  return value;
}

// JSON text (single quotes allowed for readability) to an engine value.
inline CefRefPtr<CefValue> CefValueFromText(std::string text) {
  // Every single quote is swapped, including one inside a string value, so the text cannot carry
  // an apostrophe as a character.
  for (char& c : text) {
    if (c == '\'') c = '"';
  }
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value json;
  std::string errors;
  // Text that fails to parse gives a null pointer instead of a value, and the parser's error text
  // is dropped; callers see only the null.
  if (!reader->parse(text.data(), text.data() + text.size(), &json, &errors)) return nullptr;
  return CefValueFromJson(json);
}

}  // namespace orvel_test
