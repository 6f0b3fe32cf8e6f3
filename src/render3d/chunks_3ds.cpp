// The 3DS chunk validator: walks the chunk tree as lib3ds will, checking each
// chunk lib3ds interprets, and the keyframer node links it will follow.
#include "render3d/chunks_3ds.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {


// Walks a 3DS file's chunk tree and refuses it at the first length, count or index that does not
// fit the bytes. check_3ds_bytes tests the main header, then children and body call each other
// down the tree: children checks that sub-chunks fit their parent, body checks the contents of
// those lib3ds interprets. Point and face counts travel back up through pointers to the enclosing
// object. Keyframer nodes are collected on the way and their links checked after the walk, since a
// parent may come later in the file. Each failure writes the error text and ends the walk.
constexpr uint16_t CHUNK_MAIN = 0x4D4D;
constexpr uint16_t CHUNK_MDATA = 0x3D3D;
constexpr uint16_t CHUNK_NAMED_OBJECT = 0x4000;
constexpr uint16_t CHUNK_TRI_OBJECT = 0x4100;
constexpr uint16_t CHUNK_POINT_ARRAY = 0x4110;
constexpr uint16_t CHUNK_POINT_FLAGS = 0x4111;
constexpr uint16_t CHUNK_FACE_ARRAY = 0x4120;
constexpr uint16_t CHUNK_MAT_GROUP = 0x4130;
constexpr uint16_t CHUNK_TEX_VERTS = 0x4140;
constexpr uint16_t CHUNK_SMOOTH_GROUP = 0x4150;
constexpr uint16_t CHUNK_MESH_MATRIX = 0x4160;
constexpr uint16_t CHUNK_KFDATA = 0xB000;
constexpr uint16_t CHUNK_NODE_FIRST = 0xB001;  // ambient .. spotlight node tags
constexpr uint16_t CHUNK_NODE_LAST = 0xB007;
constexpr uint16_t CHUNK_TRACK_FIRST = 0xB020;  // position .. hide tracks
constexpr uint16_t CHUNK_TRACK_LAST = 0xB029;
constexpr uint16_t CHUNK_NODE_HDR = 0xB010;
constexpr uint16_t CHUNK_NODE_ID = 0xB030;
// Ends the climb through the parents in node_tree_sound.
constexpr uint16_t NO_PARENT = 0xFFFF;
constexpr int MAX_NODE_DEPTH = 256;
// Also bounds the pairwise id comparison below: 4096 nodes make at most 8386560 pairs.
constexpr size_t MAX_NODES = 4096;  // lib3ds links and searches node trees recursively
constexpr size_t CHUNK_HEADER = 6;
constexpr size_t NAME_MAX_BYTES = 64;  // lib3ds's name buffers, terminator included
constexpr size_t TRACK_HEADER = 14;    // flags, two unused words, key count
constexpr size_t TRACK_KEY_MIN = 6;    // frame number and flags

// A keyframer node as lib3ds will link it: ids count up from 0 in each keyframer
// section unless a node id chunk says otherwise; the parent is 0 unless a node
// header names one.
struct NodeLink {
    uint16_t id;
    uint16_t parent;
};

// Borrows the bytes and the error string. It holds no size: the ranges passed down come from
// lengths already checked, and that is what keeps the reads in bounds.
struct ChunkCheck {
    const uint8_t* data;
    std::string* error;
    std::vector<NodeLink> nodes = {};
    uint16_t next_node_id = 0;
    // Null outside a node chunk. expected() admits node ids and node headers only below a node, so
    // body can write through it without a test.
    NodeLink* node = nullptr;  // the node whose chunks are being walked

    // Little-endian and unchecked: bytes 34 12 give 0x1234. The caller must have made sure that
    // both bytes are in range.
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); }
    uint32_t u32(size_t at) const
    {
        return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
               (static_cast<uint32_t>(data[at + 2]) << 16) |
               (static_cast<uint32_t>(data[at + 3]) << 24);
    }

    bool fail(uint16_t id, size_t at, const std::string& what) const
    {
        // 'at' is the offset of the chunk's header in the file, not of the bad field. The result
        // is always false, so callers can return it directly.
        char head[64];
        std::snprintf(head, sizeof head, "chunk 0x%04X at offset %zu: ", id, at);
        *error = head + what;
        return false;
    }

    // Length of a zero-terminated name starting at 'at' (terminator included), or 0.
    size_t name_bytes(size_t at, size_t end) const
    {
        // An empty name gives 1, so 0 can only mean that no terminator was found; the longest name
        // accepted is 63 characters.
        for (size_t k = 0; k < NAME_MAX_BYTES && at + k < end; ++k) {
            if (data[at + k] == 0) {
                return k + 1;
            }
        }
        return 0;
    }

    // Whether lib3ds interprets chunk id inside parent (elsewhere it skips it).
    static bool expected(uint16_t parent, uint16_t id)
    {
        // These pairs contain no cycle, so the recursion is bounded whatever the file holds. The
        // longest path is main, mesh data, named object, triangle object, face array, group.
        switch (parent) {
        case CHUNK_MAIN:
            return id == CHUNK_MDATA || id == CHUNK_KFDATA;
        case CHUNK_MDATA:
            return id == CHUNK_NAMED_OBJECT;
        case CHUNK_NAMED_OBJECT:
            return id == CHUNK_TRI_OBJECT;
        case CHUNK_TRI_OBJECT:
            return id == CHUNK_POINT_ARRAY || id == CHUNK_POINT_FLAGS || id == CHUNK_TEX_VERTS ||
                   id == CHUNK_FACE_ARRAY || id == CHUNK_MESH_MATRIX;
        case CHUNK_FACE_ARRAY:
            return id == CHUNK_MAT_GROUP || id == CHUNK_SMOOTH_GROUP;
        case CHUNK_KFDATA:
            return id >= CHUNK_NODE_FIRST && id <= CHUNK_NODE_LAST;
        default:
            return parent >= CHUNK_NODE_FIRST && parent <= CHUNK_NODE_LAST &&
                   ((id >= CHUNK_TRACK_FIRST && id <= CHUNK_TRACK_LAST) ||
                    id == CHUNK_NODE_ID || id == CHUNK_NODE_HDR);
        }
    }

    // What the body of chunk id (bytes body..end) must satisfy. points, faces and
    // max_index collect the counts of the enclosing object or face array.
    bool body(uint16_t parent, uint16_t id, size_t at, size_t body, size_t end,
              uint32_t* points, uint32_t* faces, uint32_t* max_index)
    {
        if (!expected(parent, id)) {
            return true;  // not interpreted here: lib3ds reads it through the bounded reader
        }
        const size_t len = end - body;
        switch (id) {
        case CHUNK_MDATA:
            return children(id, body, end, nullptr, nullptr, nullptr);
        case CHUNK_KFDATA:
            // Numbering restarts but nodes is kept, so ids from two keyframer sections are
            // compared with each other.
            next_node_id = 0;
            return children(id, body, end, nullptr, nullptr, nullptr);
        case CHUNK_NODE_ID:
            if (len < 2) {
                return fail(id, at, "node id shorter than 2 bytes");
            }
            // Replaces the counted id for this node only; next_node_id has already moved on and is
            // not affected.
            node->id = u16(body);
            return true;
        case CHUNK_NODE_HDR: {
            const size_t name = name_bytes(body, end);
            // Three 16-bit words follow the name and the parent is the third. For name "A" (2
            // bytes) it sits at body + 6, so the chunk body needs at least 8 bytes.
            if (name == 0 || name + 6 > len) {
                return fail(id, at, "node header name or fields missing");
            }
            node->parent = u16(body + name + 4);
            return true;
        }
        case CHUNK_NAMED_OBJECT: {
            const size_t name = name_bytes(body, end);
            if (name == 0) {
                return fail(id, at, "object name not terminated within 64 bytes");
            }
            return children(id, body + name, end, nullptr, nullptr, nullptr);
        }
        case CHUNK_TRI_OBJECT: {
            // Filled in by the sub-chunks. The comparison waits until all of them are read,
            // because the face array may come before the point array.
            uint32_t object_points = 0;
            uint32_t object_faces = 0;
            uint32_t object_max = 0;
            if (!children(id, body, end, &object_points, &object_faces, &object_max)) {
                return false;
            }
            // Without faces object_max is only its starting 0, and an object with no points would
            // be refused for it. With 8 points the highest index allowed is 7.
            if (object_faces > 0 && object_max >= object_points) {
                return fail(id, at, "face index " + std::to_string(object_max) +
                                        " not below the point count " +
                                        std::to_string(object_points));
            }
            return true;
        }
        case CHUNK_POINT_ARRAY:
        case CHUNK_POINT_FLAGS:
        case CHUNK_TEX_VERTS: {
            // Bytes per entry: three 32-bit values for a point, two for a texture vertex, one
            // 16-bit word for a flag. 100 points therefore need 2 + 1200 bytes.
            const size_t per = id == CHUNK_POINT_ARRAY ? 12 : (id == CHUNK_TEX_VERTS ? 8 : 2);
            if (len < 2 || 2 + per * u16(body) > len) {
                return fail(id, at, "array count larger than the chunk");
            }
            // Only this count limits the face indices; the flag and texture vertex counts are
            // checked against their own chunk alone.
            if (id == CHUNK_POINT_ARRAY && points != nullptr) {
                *points = u16(body);
            }
            return true;
        }
        case CHUNK_FACE_ARRAY: {
            if (len < 2 || 2 + 8 * static_cast<size_t>(u16(body)) > len) {
                return fail(id, at, "face count larger than the chunk");
            }
            const uint32_t n = u16(body);
            uint32_t highest = 0;
            for (uint32_t k = 0; k < n; ++k) {
                for (size_t c = 0; c < 3; ++c) {
                    // A face is four 16-bit words; the first three are corner indices and the
                    // fourth is not an index, so it is passed over.
                    const uint32_t v = u16(body + 2 + 8 * k + 2 * c);
                    highest = v > highest ? v : highest;
                }
            }
            if (faces != nullptr && max_index != nullptr) {  // the last face array counts
                *faces = n;
                *max_index = highest;
            }
            // Groups are checked against the face array they sit in, through this local count, and
            // start right after its last face.
            uint32_t group_faces = n;
            return children(id, body + 2 + 8 * n, end, nullptr, &group_faces, nullptr);
        }
        case CHUNK_MAT_GROUP: {
            const size_t name = name_bytes(body, end);
            // The count word must be inside the chunk before it can be read, hence a second length
            // test once it is known.
            if (name == 0 || name + 2 > len) {
                return fail(id, at, "material group name or count missing");
            }
            const uint32_t n = u16(body + name);
            if (name + 2 + 2 * static_cast<size_t>(n) > len) {
                return fail(id, at, "material group count larger than the chunk");
            }
            for (uint32_t k = 0; k < n; ++k) {
                // Face indices count from 0: with 12 faces, 11 passes and 12 fails.
                if (faces == nullptr || u16(body + name + 2 + 2 * k) >= *faces) {
                    return fail(id, at, "material group names a face beyond the face count");
                }
            }
            return true;
        }
        case CHUNK_SMOOTH_GROUP:
            // One 32-bit word per face is needed; extra bytes are accepted.
            if (faces == nullptr || 4 * static_cast<size_t>(*faces) > len) {
                return fail(id, at, "fewer smoothing groups than faces");
            }
            return true;
        case CHUNK_MESH_MATRIX:
            return len >= 48 ? true : fail(id, at, "matrix shorter than 48 bytes");
        default:
            break;
        }
        // Node and track tags are ranges, so they are tested after the switch instead of as cases.
        if (id >= CHUNK_NODE_FIRST && id <= CHUNK_NODE_LAST) {
            // The link stays a local while its sub-chunks change it and is copied into nodes
            // afterwards. A pointer to a vector element could be left dangling when the vector
            // grows.
            NodeLink link{next_node_id++, 0};
            node = &link;
            const bool ok = children(id, body, end, nullptr, nullptr, nullptr);
            node = nullptr;
            nodes.push_back(link);
            return ok;
        }
        if (id >= CHUNK_TRACK_FIRST && id <= CHUNK_TRACK_LAST) {
            // Makes the key count at body + 10 readable and keeps the unsigned len - TRACK_HEADER
            // below from wrapping.
            if (len < TRACK_HEADER) {
                return fail(id, at, "track header shorter than 14 bytes");
            }
            const int32_t keys = static_cast<int32_t>(u32(body + 10));
            if (keys < 0 || static_cast<size_t>(keys) * TRACK_KEY_MIN > len - TRACK_HEADER) {
                return fail(id, at, "track key count larger than the chunk");
            }
        }
        return true;
    }

    // lib3ds re-links a node under its parent on insertion, recursively: ids must
    // be unique and parent chains must end, and not too deep.
    bool node_tree_sound() const
    {
        if (nodes.size() > MAX_NODES) {
            *error = "more than 4096 keyframer nodes";
            return false;
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            // Lookups by id below take the first match, which is only meaningful if ids are
            // unique; any duplicate makes the whole check fail before it can return true.
            for (size_t j = i + 1; j < nodes.size(); ++j) {
                if (nodes[i].id == nodes[j].id) {
                    *error = "keyframer node id " + std::to_string(nodes[i].id) + " used twice";
                    return false;
                }
            }
            uint16_t up = nodes[i].parent;
            // Climbs from node i to the top. A loop through i is seen when i comes up again; one
            // that i merely leads into (3 to 5 to 6 to 5) never returns to i and is stopped by the
            // depth limit.
            for (int depth = 0; up != NO_PARENT; ++depth) {
                const auto parent = std::find_if(nodes.begin(), nodes.end(),
                                                 [&](const NodeLink& n) { return n.id == up; });
                if (parent == nodes.end()) {
                    break;  // an unknown parent leaves the node at the top
                }
                if (depth >= MAX_NODE_DEPTH || parent->id == nodes[i].id) {
                    *error = "keyframer node " + std::to_string(nodes[i].id) +
                             " has a parent loop or a chain deeper than 256";
                    return false;
                }
                up = parent->parent;
            }
        }
        return true;
    }

    // The sub-chunks of parent between pos and end, which must tile the range.
    bool children(uint16_t parent, size_t pos, size_t end, uint32_t* points, uint32_t* faces,
                  uint32_t* max_index)
    {
        while (pos < end) {
            // Keeps the id and length reads below inside the range; 1 to 5 leftover bytes are an
            // error.
            if (end - pos < CHUNK_HEADER) {
                return fail(parent, pos, "a sub-chunk header runs past its parent");
            }
            const uint16_t id = u16(pos);
            if (id == 0) {
                return true;  // lib3ds ends a chunk list at a zero id and skips the rest
            }
            const uint32_t len = u32(pos + 2);
            // The length includes the header, so at least 6 also guarantees that the loop
            // advances. At pos 100 with end 150, a length of 50 fits and 51 fails.
            if (len < CHUNK_HEADER || len > end - pos) {
                return fail(id, pos, "length " + std::to_string(len) + " outside its parent");
            }
            if (!body(parent, id, pos, pos + CHUNK_HEADER, pos + len, points, faces,
                      max_index)) {
                return false;
            }
            pos += len;
        }
        return true;
    }
};

}  // namespace

// error must not be null; it is written only when the result is false.
bool check_3ds_bytes(const uint8_t* data, size_t size, std::string* error)
{
    if (size < CHUNK_HEADER) {
        *error = "too short for a 3DS chunk (" + std::to_string(size) + " bytes)";
        return false;
    }
    ChunkCheck check{data, error};
    if (check.u16(0) != CHUNK_MAIN) {
        char text[64];
        std::snprintf(text, sizeof text, "main chunk id 0x%04X, not 0x4D4D", check.u16(0));
        *error = text;
        return false;
    }
    // The match must be exact, so bytes after the main chunk are refused as well as a file cut
    // short.
    if (check.u32(2) != size) {
        *error = "main chunk length " + std::to_string(check.u32(2)) + " but the file has " +
                 std::to_string(size) + " bytes";
        return false;
    }
    // The order matters: the walk fills the node list that node_tree_sound reads.
    return check.children(CHUNK_MAIN, CHUNK_HEADER, size, nullptr, nullptr, nullptr) &&
           check.node_tree_sound();
}

