// Writes starting inputs for the fuzz targets, one folder per target under
// the folder given.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_zip.h"

namespace {

std::string root;

void put(const std::string& target, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(root + "/" + target);
  std::ofstream(root + "/" + target + "/" + name, std::ios::binary) << bytes;
}

void putAll(const std::string& target, const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < inputs.size(); ++i) put(target, "seed" + std::to_string(i), inputs[i]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  root = argv[1];
  std::string manifest = "{\"Name\": \"A\", \"UniqueID\": \"a.b\", \"Version\": \"1.0.0\"}";
  put("zip", "plain.zip", testzip::build({{"ModA/manifest.json", manifest, 8}, {"ModB/Manifest.JSON", manifest, 0},
                                          {"ModA/dir/", "", 0}}));
  put("zip", "zip64.zip", testzip::build({{"manifest.json", manifest, 8}, {"x.txt", std::string(300, 'x'), 8}},
                                         {true, "comment", ""}));
  std::string part = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n"
                     "Content-Type: application/zip\r\n\r\n" + std::string(100, 'z') + "\r\n";
  put("multipart", "one.form", std::string("\x05\x20", 2) + part + "--XyZ--\r\n");
  put("multipart", "two.form", std::string("\x3f\x00", 2) + "pre\r\n--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n" +
                                   part + "--XyZ--\r\nepi");

  // Request bodies as the page sends them, and the odd shapes the decoders meet.
  std::vector<std::string> bodies = {
      R"({"path":"C:\\Program Files (x86)\\Steam\\steamapps\\common\\Stardew Valley\\Mods","dirs":["ModA",null],"on":true})",
      R"({"Path":"/home/u/Mods","PATH":null,"dirs":[],"On":false,"log":"x"})",
      R"({"path":"a","path":"b","dirs":["x"],"dirs":null,"on":1})",
      " null ", R"("C:\\Mods\\A")", "[1,2]",
      R"({"a":{"b":[{"c":"\u00e9\n\ud83d\ude00"}]},"n":-12.5E+7,"z":0,"t":true,"f":false})",
      std::string("{\"k\":\"\xE5\xA2\x93\xF0\x9F\x8C\xB1\"}"),
  };
  putAll("members", bodies);
  bodies.push_back(std::string("\"\xFF\xFE\xE2\x80\xA8<&>\x01\"", 11));
  bodies.push_back(R"(["\ud800","\udc00x",1e400,{"a":1,"a":2}])");
  putAll("json_check", bodies);
  // content.json as packs write it: comments, trailing commas, includes.
  putAll("json_walk", {bodies[0],
                       "{ // outfits\n \"Format\": \"2.0.0\", \"Changes\": [ { \"Action\": \"Include\", \"FromFile\": \"a.json, b.json\" },"
                       " /* sprites */ { \"Action\": \"Load\", \"Target\": \"Portraits/Abigail, Characters/{{Random: A, B}}\","
                       " \"When\": { \"Season\": \"spring\" }, }, ], }",
                       R"({"Changes":[{"Action":"EditData","Target":"Data/Objects","Entries":{"x":{"Name":"\u00e9\ud83c\udf3f"}}}]})"});
  putAll("encode", bodies);
  // The router's input: a byte that picks the row (every row for up to 16 of
  // them), one for the read size, then the body.
  std::string form = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n"
                     "Content-Type: application/zip\r\n\r\n" +
                     testzip::build({{"ModA/manifest.json", manifest, 8}, {"B/manifest.json", manifest, 0}}) +
                     "\r\n--XyZ--\r\n";
  const std::string routed[] = {
      R"({"path":"@MODS@","log":"@LOG@"})",
      R"({"path":"@MODS@","dirs":["ModA","ModB"],"on":false})",
      R"({"path":"@MODS@","dirs":["ModC"],"on":true})",
      R"({"path":"@MODS@","dirs":["Pack/ModD"],"on":false})",
      R"("ModB")",
      R"({"path":"@MODS@","folded":{"x":true},"@u.4":{"alias":"\u67f3"}})",
      form,
  };
  std::vector<std::string> requests;
  for (int row = 0; row < 16; ++row)
    for (const std::string& body : routed) requests.push_back(std::string{static_cast<char>(row), '\x3f'} + body);
  putAll("router", requests);
  putAll("target_path", {"/abcdefghijklmnopqrstuvwxyz", "/abcdefghijklmnopqrstuvwxyz/LXGW%20WenKai.ttf?v=1",
                         "/%E5%A2%93%2f%2F", "/a%4", "/%zz", "/?%", "%00%ff%FF"});
  putAll("entry_name", {"Mod/manifest.json", "Mod\\assets\\a.png", "Mod/", "../x", "C:/x", "Mod//x", "Mod/CON.txt",
                        "Mod/a.", "\xe6\x9f\xb3/a", "Mod/COM1", "/abs"});
  return 0;
}
