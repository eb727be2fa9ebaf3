// The glTF reader's implementation, compiled once for the whole program (see TinyGltf.hpp).
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/rapidjson.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#define TINYGLTF_IMPLEMENTATION
#include "formats/gltf/TinyGltf.hpp"
