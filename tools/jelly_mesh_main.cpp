// jelly-mesh: builds a metaball mesh from a ball list (JSON) or a positions text and writes it as
// a binary little-endian PLY file or a binary glTF 2.0 file (.glb), then prints one JSON line about
// the build.
//
// Exit codes: 0 built and written; 1 the builder refused the grid (its message on stderr);
// 2 unreadable or malformed input, bad options, or the output could not be written. No output
// file is written unless the build succeeds, and an existing file is only replaced whole.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/ball_list.h"
#include "tools/glb_encoder.h"
#include "engine/core/cli_checks.h"
#include "tools/mesh_fingerprint.h"
#include "engine/core/error.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/core/metaball_grid_plan.h"

namespace {

using engine::Vec3;
using nlohmann::json;

constexpr int kExitRefused = 1;
constexpr int kExitBadInput = 2;

struct InputError : engine::Error {
  using engine::Error::Error;
};

float Radius(float r, const std::string& what) {
  if (!(r >= 0.f) || !std::isfinite(r)) throw InputError(what + " must be a finite number of at least 0");
  return r;
}

// The whole content of a readable regular file; a directory, FIFO or device is refused before
// it is opened (reading one would fail midway or block).
std::string ReadInputFile(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) throw InputError("cannot open " + path + ": no such file");
  if (!std::filesystem::is_regular_file(st)) throw InputError(path + " is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot open " + path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw InputError("cannot read " + path);
  return content.str();
}

engine::Bounds ParseBounds(const std::string& text) {
  std::vector<float> v;
  std::stringstream ss(text);
  ss.imbue(std::locale::classic());
  std::string field;
  while (std::getline(ss, field, ',')) {
    std::istringstream fs(field);
    fs.imbue(std::locale::classic());
    float f = 0.f;
    fs >> f;
    if (!fs || !(fs >> std::ws).eof() || !std::isfinite(f))
      throw InputError("--bounds: malformed number \"" + field + "\"");
    v.push_back(f);
  }
  if (v.size() != 6) throw InputError("--bounds needs six numbers CX,CY,CZ,EX,EY,EZ");
  if (v[3] < 0.f || v[4] < 0.f || v[5] < 0.f) throw InputError("--bounds: extents must not be negative");
  return engine::Bounds{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

void PutFloat(std::string& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

void PutInt(std::string& out, int32_t v) {
  const auto bits = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

unsigned char ColorByte(float c) {
  if (!(c > 0.f)) return 0;
  if (c >= 1.f) return 255;
  return static_cast<unsigned char>(std::lround(c * 255.f));
}

std::string EncodePly(const engine::Mesh& mesh, bool withColor) {
  const size_t n = mesh.VertexCount();
  const size_t faces = mesh.TriangleCount();
  std::string out = "ply\nformat binary_little_endian 1.0\ncomment jelly-mesh metaball surface\n";
  out += "element vertex " + std::to_string(n) + "\n";
  for (const char* p : {"x", "y", "z", "nx", "ny", "nz", "u", "v"}) out += std::string("property float ") + p + "\n";
  if (withColor)
    for (const char* p : {"red", "green", "blue", "alpha"}) out += std::string("property uchar ") + p + "\n";
  out += "element face " + std::to_string(faces) + "\n";
  out += "property list uchar int vertex_indices\nend_header\n";

  for (size_t i = 0; i < n; ++i) {
    const Vec3& p = mesh.vertices[i];
    const Vec3 nrm = i < mesh.normals.size() ? mesh.normals[i] : Vec3{0.f};
    const engine::Vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : engine::Vec2{0.f};
    for (float f : {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y}) PutFloat(out, f);
    if (withColor) {
      const engine::Color c = i < mesh.colors.size() ? mesh.colors[i] : engine::Color{};
      for (float f : {c.r, c.g, c.b, c.a}) out.push_back(static_cast<char>(ColorByte(f)));
    }
  }
  for (size_t t = 0; t < faces; ++t) {
    out.push_back(3);
    for (int k = 0; k < 3; ++k) PutInt(out, static_cast<int32_t>(mesh.triangles[3 * t + k]));
  }
  return out;
}

// The file a write to `path` lands in: a symbolic link is followed to its target (which may be
// missing); anything there that is not a regular file is refused, so that a device node, FIFO or
// directory is never replaced by a regular file.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    const auto st = fs::symlink_status(target, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      throw InputError("cannot write " + path.string() + ": " + ec.message());
    if (!fs::exists(st)) return target;
    if (fs::is_regular_file(st)) return target;
    if (!fs::is_symlink(st)) throw InputError("cannot write " + path.string() + ": it is not a regular file");
    if (hops >= 40) throw InputError("cannot write " + path.string() + ": too many levels of symbolic links");
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) throw InputError("cannot write " + path.string() + ": " + ec.message());
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
}

// Writes a new file beside the target and renames it over the target, so a failed write never
// leaves a half file behind. The temporary name is created exclusively, never through a link.
void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path target = WriteTarget(path);
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = target;
    tmp += ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw InputError("cannot write " + path.string() + ": " + std::strerror(errno));
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  const int writeErr = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    throw InputError("cannot write " + path.string() + ": " + std::strerror(writeErr));
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw InputError("cannot write " + path.string() + ": " + std::strerror(err));
  }
}

// The file format an output name asks for: .glb is binary glTF, a text glTF (.gltf, which would
// need its buffers beside it) is refused, anything else is PLY.
std::string OutputFormatFor(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".glb") return "glb";
  if (ext == ".gltf") throw InputError(path + ": jelly-mesh writes binary glTF only; name the file .glb");
  return "ply";
}

}  // namespace

// The builder's refusal, with its advice put in terms of this command's options (the builder
// speaks of the scene component's members).
std::string InTermsOfOptions(const std::string& refusal) {
  const std::string tooMany = "Too many grid cells";
  if (refusal.rfind(tooMany, 0) != 0) return refusal;
  const auto lineEnd = refusal.find('\n');
  return refusal.substr(0, lineEnd) +
         "\nGive a larger --cell (or a smaller --auto-quality), or a smaller --bounds box or ball list";
}

int main(int argc, char** argv) {
  CLI::App app{
      "Builds a metaball mesh from a ball list (JSON) or a positions text and writes a PLY or glTF (.glb) file."};
  std::string ballsPath, outPath, positions, boundsText, format;
  std::optional<float> radius, cell, autoQuality, threshold;
  bool reverse = false, noColor = false;
  app.add_option("balls", ballsPath, "path of a ball list file (JSON)")->type_name("FILE");
  app.add_option("-o,--output", outPath, "mesh file to write: .glb gives binary glTF 2.0, any other name PLY")
      ->required();
  app.add_option("--format", format, "ply or glb, whatever the output's name")->check(CLI::IsMember({"ply", "glb"}));
  auto* positionsOpt = app.add_option("--positions", positions, "positions text \"(x, y, z);(x, y, z)\"");
  app.add_option("--radius", radius, "radius of every cell of --positions")->needs(positionsOpt);
  app.add_option("--cell", cell, "grid cell size (default: the file's cellSize, else 0.2)");
  app.add_option("--auto-quality", autoQuality, "derive the cell size from the box: share 0..1 of the cell limit")
      ->check(engine::cli::FiniteRange(0, 1, true));
  app.add_option("--threshold", threshold, "iso level (default: the file's threshold, else 0.15)");
  app.add_option("--bounds", boundsText, "fixed grid box CX,CY,CZ,EX,EY,EZ (centre and half size)");
  app.add_flag("--reverse", reverse, "turn the surface inside out");
  app.add_flag("--no-color", noColor, "no vertex colours");
  app.footer(
      "A ball list file holds one JSON object:\n"
      "  {\"balls\": [{\"center\": [x, y, z], \"radius\": r, \"density\": d, \"color\": [r, g, b]}],\n"
      "   \"cellSize\": h, \"threshold\": t}\n"
      "with density (default 1), color, cellSize and threshold optional.\n"
      "Exit codes: 0 written, 1 the grid was refused as too large, 2 bad input or options, or the file could not "
      "be written.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitBadInput;
  }

  MetaballCellCluster cluster;
  float cellSize = 0.2f;
  float iso = 0.15f;
  std::optional<engine::Bounds> fixedBounds;
  try {
    const bool fromFile = !ballsPath.empty();
    const bool fromText = positionsOpt->count() > 0;
    if (fromFile == fromText) throw InputError("give either a ball list file or --positions, not both or neither");
    if (fromFile) {
      BallList file;
      try {
        file = ReadBallList(ReadInputFile(ballsPath), ballsPath, cluster);
      } catch (const BallListError& e) {
        throw InputError(e.what());
      }
      if (file.cellSize) cellSize = *file.cellSize;
      if (file.threshold) iso = *file.threshold;
    } else {
      if (!radius) throw InputError("--positions needs --radius");
      cluster.SetBaseRadius(Radius(*radius, "--radius"));
      try {
        cluster.ReadPositionsString(positions);
      } catch (const engine::Error& e) {
        throw InputError(std::string("--positions: ") + e.what());
      }
    }
    if (cell) cellSize = *cell;
    if (threshold) iso = *threshold;
    if (!(cellSize > 0.f) || !std::isfinite(cellSize)) throw InputError("cell size must be a positive finite number");
    if (!std::isfinite(iso)) throw InputError("--threshold must be a finite number");
    if (!boundsText.empty()) fixedBounds = ParseBounds(boundsText);
    if (format.empty()) format = OutputFormatFor(outPath);
  } catch (const InputError& e) {
    std::cerr << "jelly-mesh: " << e.what() << "\n";
    return kExitBadInput;
  }

  const bool withColor = !noColor;
  std::shared_ptr<engine::Mesh> mesh;
  const auto start = std::chrono::steady_clock::now();
  const auto refusal = MetaballBuilder::Instance().CreateMesh(
      cluster, iso, cellSize, Vec3{1.f, 0.f, 0.f}, Vec3{0.f, 1.f, 0.f}, Vec3{0.f}, mesh, reverse, fixedBounds,
      autoQuality.has_value(), autoQuality.value_or(0.2f), withColor);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (refusal) {
    std::cerr << InTermsOfOptions(*refusal) << "\n";
    return kExitRefused;
  }

  // The grid the build sampled, for the report line.
  engine::Bounds box;
  std::vector<MetaballPointInfo> balls;
  MetaballBuilder::Instance().AnalyzeCellCluster(cluster, box, balls);
  if (fixedBounds) box = *fixedBounds;
  const float usedCell = autoQuality ? metaball_grid::AutoCellSize(box, *autoQuality) : cellSize;

  try {
    WriteWhole(outPath, format == "glb" ? EncodeGlb(*mesh, withColor) : EncodePly(*mesh, withColor));
  } catch (const InputError& e) {
    std::cerr << "jelly-mesh: " << e.what() << "\n";
    return kExitBadInput;
  }
  const nlohmann::ordered_json line = {{"vertices", mesh->VertexCount()},
                                       {"triangles", mesh->TriangleCount()},
                                       {"gridPoints", metaball_grid::GridPoints(box, usedCell)},
                                       {"milliseconds", std::round(ms * 1000.0) / 1000.0},
                                       {"format", format},
                                       {"fingerprint", MeshFingerprint(*mesh, withColor)}};
  std::cout << line.dump() << std::endl;
  return 0;
}
