#pragma once
// The sky box's configuration as UTF-8 JSON text: strings, streams and files. The members and their
// order are those of TSkyBoxShaderData::ToJSON.
#include "environment/SkyBoxShaderData.hpp"

#include <iosfwd>
#include <string>
#include <string_view>

namespace velodra {

// Indented JSON text of AData's configuration.
std::string SkyBoxConfigurationToText(const TSkyBoxShaderData& AData);
// The record the text describes (style-0 defaults for what it leaves out). Text that is no JSON
// raises EJSONError; JSON that is not an object raises EInvalidCast; a member of the wrong kind or
// length raises Exception naming the member.
TSkyBoxShaderData SkyBoxConfigurationFromText(std::string_view AText);

void SaveSkyBoxConfiguration(const TSkyBoxShaderData& AData, std::ostream& AStream);
// Reads the stream to its end.
TSkyBoxShaderData LoadSkyBoxConfiguration(std::istream& AStream);

} // namespace velodra
