#pragma once
// A channel's name and unit as windows, reports, exports and the command-line tool show them:
// the quantity and unit of the model row, in the words of the language file.

#include <string>

#include "model/Models.h"

// "Temperature": the quantity's text without the blanks a name may carry to join an axis unit.
std::string quantityText(const model::Model& row, int channel);
// "temperature", "humidity", "carbon dioxide", "air velocity", "air pressure", "count": the
// quantity in words that are the same in every language, for scripts; empty for no channel.
std::string quantityWord(const model::Model& row, int channel);
// "Temperature 1": the quantity and the suffix that tells two channels of one quantity apart.
std::string channelName(const model::Model& row, int channel);
// "°C", "%RH"; empty for a count and for a channel the model lacks.
std::string channelUnit(const model::Model& row, int channel, bool imperial);
// "Temperature (°C)"; the text alone when there is no unit.
std::string withUnit(const std::string& text, const std::string& unit);
// The quantity with its unit, as axes and read-outs are captioned.
std::string channelCaption(const model::Model& row, int channel, bool imperial);
// The channel's name with its unit, as table and report columns are headed.
std::string channelTitle(const model::Model& row, int channel, bool imperial);
