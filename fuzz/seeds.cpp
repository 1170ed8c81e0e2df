// Writes starting inputs for the fuzz targets into the folders given.
#include <fstream>
#include <string>

#include "test_zip.h"

namespace {

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string z = argv[1], m = argv[2];
  std::string manifest = "{\"Name\": \"A\", \"UniqueID\": \"a.b\", \"Version\": \"1.0.0\"}";
  put(z + "/plain.zip", testzip::build({{"ModA/manifest.json", manifest, 8}, {"ModB/Manifest.JSON", manifest, 0},
                                        {"ModA/dir/", "", 0}}));
  put(z + "/zip64.zip", testzip::build({{"manifest.json", manifest, 8}, {"x.txt", std::string(300, 'x'), 8}},
                                       {true, "comment", ""}));
  std::string part = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n"
                     "Content-Type: application/zip\r\n\r\n" + std::string(100, 'z') + "\r\n";
  put(m + "/one.form", std::string("\x05\x20", 2) + part + "--XyZ--\r\n");
  put(m + "/two.form", std::string("\x3f\x00", 2) + "pre\r\n--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n" +
                           part + "--XyZ--\r\nepi");
  return 0;
}
