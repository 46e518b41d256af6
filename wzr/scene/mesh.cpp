#include "wzr/scene/mesh.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "wzr/scene_records.h"

using namespace wzr;

namespace {

constexpr std::uint32_t kAllGroups = 0xFFFFFFFFu;

// Up to this many corners on one vertex the sums run corner by corner, in exactly the
// order of the definition; busier vertices sum per distinct smoothing mask.
constexpr std::size_t kDirectCornerLimit = 64;
// Work allowed per corner of a busy vertex when combining the sums of its distinct
// masks: pair by pair, or through a table over the bits in use, whichever is cheaper.
constexpr std::uint64_t kWorkPerCorner = 1024;

bool valid_index(std::int32_t index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) < size;
}

// The summed face normals of those corners on one vertex that have exactly this mask.
struct MaskSum {
  std::uint32_t mask;
  Vector3C sum;
};

// For each distinct mask g among sums: the total of every sum whose mask shares a bit
// with g, via subset sums over a table indexed by the bits in use.
void shared_sums_by_table(const std::vector<MaskSum>& sums, std::uint32_t used,
                          std::vector<Vector3C>& shared) {
  int bits[32];
  int bit_count = 0;
  for (int b = 0; b < 32; ++b) {
    if (used & (1u << b)) {
      bits[bit_count++] = b;
    }
  }
  // Packs the used bits together so the table needs 2^bit_count entries. With bits 4 and 7 in use,
  // mask 0x80 becomes binary 10 and the table has 4 entries. The caller checks that size against
  // its budget first.
  auto compress = [&](std::uint32_t mask) {
    std::uint32_t out = 0;
    for (int i = 0; i < bit_count; ++i) {
      if (mask & (1u << bits[i])) {
        out |= 1u << i;
      }
    }
    return out;
  };
  const std::size_t size = std::size_t{1} << bit_count;
  std::vector<Vector3C> table(size);
  Vector3C total;
  for (const MaskSum& s : sums) {
    table[compress(s.mask)] += s.sum;
    total += s.sum;
  }
  // Each pass adds, to every entry with bit i, the entry without it; afterwards table[m] totals
  // all masks that are subsets of m. For two bits, table[3] ends as the sum of entries 0 to 3.
  // Working in place is sound because entries without bit i do not change during pass i.
  for (int i = 0; i < bit_count; ++i) {
    for (std::size_t m = 0; m < size; ++m) {
      if (m & (std::size_t{1} << i)) {
        table[m] += table[m ^ (std::size_t{1} << i)];
      }
    }
  }
  // With two bits and g = 01, the complement is 10; table[2] covers masks 00 and 10, so taking it
  // from the total leaves 01 and 11.
  const std::uint32_t full = static_cast<std::uint32_t>(size - 1);
  shared.resize(sums.size());
  for (std::size_t k = 0; k < sums.size(); ++k) {
    // Masks sharing no bit with g are the subsets of its complement.
    shared[k] = total - table[full & ~compress(sums[k].mask)];
  }
}

// The corners of each vertex, ascending: those of vertex v are
// corners[first[v]] up to corners[first[v + 1]]. Corners naming no vertex are left out.
struct VertexCornersC {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> corners;
};

VertexCornersC corners_by_vertex(const std::vector<std::int32_t>& face_indices,
                                 std::size_t corner_count, std::size_t vertex_count) {
  VertexCornersC out;
  out.first.assign(vertex_count + 1, 0);
  for (std::size_t i = 0; i < corner_count; ++i) {
    if (valid_index(face_indices[i], vertex_count)) {
      ++out.first[static_cast<std::size_t>(face_indices[i]) + 1];
    }
  }
  for (std::size_t v = 0; v < vertex_count; ++v) {
    out.first[v + 1] += out.first[v];
  }
  out.corners.resize(out.first[vertex_count]);
  std::vector<std::uint32_t> next(out.first.begin(), out.first.end() - 1);
  for (std::size_t i = 0; i < corner_count; ++i) {
    if (valid_index(face_indices[i], vertex_count)) {
      out.corners[next[static_cast<std::size_t>(face_indices[i])]++] = static_cast<std::uint32_t>(i);
    }
  }
  return out;
}

// For each distinct mask of sums, the total of every sum whose mask shares a bit with
// it: pair by pair or through a table, whichever fits the budget of work.
void shared_sums(const std::vector<MaskSum>& sums, std::uint64_t budget,
                 std::vector<Vector3C>& shared) {
  std::uint32_t used = 0;
  for (const MaskSum& s : sums) {
    used |= s.mask;
  }
  const std::uint64_t pairwise_work = std::uint64_t{sums.size()} * sums.size();
  const int bits = __builtin_popcount(used);
  const std::uint64_t table_work = bits < 40 ? (std::uint64_t{1} << bits) * (bits + 1) : ~0ull;
  if (pairwise_work <= budget) {
    shared.assign(sums.size(), Vector3C());
    for (std::size_t a = 0; a < sums.size(); ++a) {
      for (const MaskSum& s : sums) {
        if (s.mask & sums[a].mask) {
          shared[a] += s.sum;
        }
      }
    }
  } else if (table_work <= budget) {
    shared_sums_by_table(sums, used, shared);
  } else {
    // Thousands of distinct masks over many bits around one vertex exist in no real
    // mesh; such corners smooth only with the faces of exactly their own mask.
    shared.resize(sums.size());
    for (std::size_t a = 0; a < sums.size(); ++a) {
      shared[a] = sums[a].mask != 0 ? sums[a].sum : Vector3C();
    }
  }
}

}  // namespace

// The normal of each corner of one vertex: its face's normal plus those of every
// corner of the vertex whose face shares a smoothing group with it, normalised.
class MeshC::CornerSmootherC {
 public:
  CornerSmootherC(const MeshC& mesh, const std::vector<Packed3>& face_normals,
                  std::vector<Packed3>& corner_normals)
      : mesh_(mesh), face_normals_(face_normals), corner_normals_(corner_normals) {}

  void smooth(const std::uint32_t* begin, const std::uint32_t* end) {
    if (static_cast<std::size_t>(end - begin) <= kDirectCornerLimit) {
      smooth_by_corner(begin, end);
    } else {
      smooth_by_mask(begin, end);
    }
  }

 private:
  std::uint32_t group_of_corner(std::uint32_t corner) const {
    return mesh_.get_smoothing_group(static_cast<std::int32_t>(corner / 3));
  }
  Vector3C face_normal(std::uint32_t corner) const { return unpack(face_normals_[corner / 3]); }

  // Corner by corner, in exactly the order of the definition.
  void smooth_by_corner(const std::uint32_t* begin, const std::uint32_t* end) {
    for (const std::uint32_t* i = begin; i != end; ++i) {
      const std::uint32_t g = group_of_corner(*i);
      Vector3C sum = face_normal(*i);
      for (const std::uint32_t* j = begin; j != end; ++j) {
        if (group_of_corner(*j) & g) {
          sum += face_normal(*j);
        }
      }
      corner_normals_[*i] = pack(sum.normalize());
    }
  }

  // A busy vertex: the face normals are summed per distinct mask first.
  void smooth_by_mask(const std::uint32_t* begin, const std::uint32_t* end) {
    by_mask_.clear();
    for (const std::uint32_t* i = begin; i != end; ++i) {
      by_mask_.emplace_back(group_of_corner(*i), *i);
    }
    std::sort(by_mask_.begin(), by_mask_.end());
    sums_.clear();
    for (const auto& [mask, corner] : by_mask_) {
      if (sums_.empty() || sums_.back().mask != mask) {
        sums_.push_back({mask, Vector3C()});
      }
      sums_.back().sum += face_normal(corner);
    }
    shared_sums(sums_, kWorkPerCorner * static_cast<std::uint64_t>(end - begin), shared_);
    std::size_t k = 0;
    for (const auto& [mask, corner] : by_mask_) {
      while (sums_[k].mask != mask) {
        ++k;
      }
      corner_normals_[corner] = pack((face_normal(corner) + shared_[k]).normalize());
    }
  }

  const MeshC& mesh_;
  const std::vector<Packed3>& face_normals_;
  std::vector<Packed3>& corner_normals_;
  // Kept from vertex to vertex, so busy vertices allocate once.
  std::vector<MaskSum> sums_;
  std::vector<Vector3C> shared_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_mask_;
};

// When the list exists but is too short for this face, the mask is 0, which shares a bit with
// nothing, and the face stays flat.
std::uint32_t MeshC::get_smoothing_group(std::int32_t face) const {
  if (smoothing_groups_.empty()) {
    return kAllGroups;
  }
  return at(smoothing_groups_, face);
}

void MeshC::finish() {
  const std::size_t face_count = face_indices_.size() / 3;
  const std::size_t corner_count = face_count * 3;
  const std::size_t vertex_count = vertices_.size();
  find_face_normals(face_count);
  corner_normals_.assign(corner_count, Packed3{0.0f, 0.0f, 0.0f});
  const VertexCornersC by_vertex = corners_by_vertex(face_indices_, corner_count, vertex_count);
  CornerSmootherC smoother(*this, face_normals_, corner_normals_);
  for (std::size_t v = 0; v < vertex_count; ++v) {
    smoother.smooth(by_vertex.corners.data() + by_vertex.first[v],
                    by_vertex.corners.data() + by_vertex.first[v + 1]);
  }
}

void MeshC::find_face_normals(std::size_t face_count) {
  const std::size_t vertex_count = vertices_.size();
  face_normals_.assign(face_count, Packed3{0.0f, 0.0f, 0.0f});
  for (std::size_t f = 0; f < face_count; ++f) {
    const std::int32_t a = face_indices_[3 * f];
    const std::int32_t b = face_indices_[3 * f + 1];
    const std::int32_t c = face_indices_[3 * f + 2];
    // A face naming a vertex that does not exist has no normal.
    if (valid_index(a, vertex_count) && valid_index(b, vertex_count) &&
        valid_index(c, vertex_count)) {
      const Vector3C va = unpack(vertices_[static_cast<std::size_t>(a)]);
      const Vector3C e1 = unpack(vertices_[static_cast<std::size_t>(b)]) - va;
      const Vector3C e2 = unpack(vertices_[static_cast<std::size_t>(c)]) - va;
      face_normals_[f] = pack(e1.cross(e2).normalize());
    }
  }
}

// Takes indices and face normals from the arguments but smoothing groups and the vertex count from
// the mesh, so they must describe the same faces, with one normal for each whole face. Corners
// with an invalid index keep the default vector.
std::vector<Vector3C> corner_normals_by_definition(const std::vector<std::int32_t>& face_indices,
                                                   const std::vector<Vector3C>& face_normals,
                                                   const MeshC& mesh) {
  const std::size_t corner_count = face_indices.size() / 3 * 3;
  const std::size_t vertex_count = static_cast<std::size_t>(mesh.get_vertex_count());
  std::vector<Vector3C> normals(corner_count);
  for (std::size_t i = 0; i < corner_count; ++i) {
    const std::int32_t k = face_indices[i];
    if (!valid_index(k, vertex_count)) {
      continue;
    }
    const std::uint32_t g = mesh.get_smoothing_group(static_cast<std::int32_t>(i / 3));
    Vector3C sum = face_normals[i / 3];
    for (std::size_t j = 0; j < corner_count; ++j) {
      if (face_indices[j] == k &&
          (mesh.get_smoothing_group(static_cast<std::int32_t>(j / 3)) & g) != 0) {
        sum += face_normals[j / 3];
      }
    }
    normals[i] = sum.normalize();
  }
  return normals;
}

namespace {

// A counted list; elements are written as their floats or integers, in order.
template <typename T>
u32 write_list(ChunkSaverC* saver, u32 id, const std::vector<T>& list) {
  // Apart from colours, elements go out as their raw memory, so changing the layout of a packed
  // vertex would change the stored format. Colours lose their alpha, which load sets to 1.
  saver->begin_chunk(id, 1);
  write_i32(saver, static_cast<std::int32_t>(list.size()));
  for (const T& element : list) {
    if constexpr (std::is_same_v<T, ColorC>) {
      write_vec3(saver, Vector3C(element.r, element.g, element.b));
    } else {
      saver->write(&element, sizeof element);
    }
  }
  return saver->end_chunk();
}

}  // namespace

u32 MeshC::save(ChunkSaverC* saver) const {
  write_list(saver, 0x1000, face_indices_);
  write_list(saver, 0x1001, texture_face_indices_);
  write_list(saver, 0x1002, vertices_);
  write_list(saver, 0x1003, texture_vertices_);
  u32 status = write_list(saver, 0x1004, smoothing_groups_);
  // The colour lists are written together or not at all, and only the face indices decide it.
  if (!colour_face_indices_.empty()) {
    write_list(saver, 0x1005, colour_face_indices_);
    status = write_list(saver, 0x1006, colours_);
  }
  return status;
}

u32 MeshC::load(ChunkLoaderC* loader) {
  std::vector<float> floats;
  const u32 status = load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    if (version != 1) {
      return CHUNK_OK;
    }
    u32 result = CHUNK_OK;
    switch (id) {
      case 0x1000:
        return read_int_list(loader, face_indices_);
      case 0x1001:
        return read_int_list(loader, texture_face_indices_);
      case 0x1002:
        result = read_float_list(loader, 3, floats);
        // Writing the test as i + 2 < size avoids the unsigned wrap of size - 2 on an empty list,
        // and skips an incomplete last triple. Vertices are appended to those the mesh already
        // has.
        for (std::size_t i = 0; i + 2 < floats.size(); i += 3) {
          vertices_.push_back({floats[i], floats[i + 1], floats[i + 2]});
        }
        return result;
      case 0x1003:
        result = read_float_list(loader, 2, floats);
        for (std::size_t i = 0; i + 1 < floats.size(); i += 2) {
          texture_vertices_.push_back({floats[i], floats[i + 1]});
        }
        return result;
      case 0x1004:
        return read_int_list(loader, smoothing_groups_);
      case 0x1005:
        return read_int_list(loader, colour_face_indices_);
      case 0x1006:
        result = read_float_list(loader, 3, floats);
        for (std::size_t i = 0; i + 2 < floats.size(); i += 3) {
          colours_.emplace_back(floats[i], floats[i + 1], floats[i + 2], 1.0f);
        }
        return result;
      default:
        return CHUNK_OK;
    }
  });
  // Runs even after a failed read, so the normals match whatever faces and vertices arrived. It
  // must follow all chunks, since it needs indices, positions and smoothing groups together.
  finish();
  return status;
}
