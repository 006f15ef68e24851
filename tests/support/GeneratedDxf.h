// Test support: a generated DXF drawing as drawings come (every entity kind
// the reader takes, blocks placed by inserts, texts), n entities, the same
// bytes on every run: the import benchmark's drawing, and big drawings for
// the tests of hosts that open them.
#pragma once

#include <cstdio>
#include <random>
#include <string>

namespace kvttest {

namespace dxfdetail {
// Builds the drawing as one string of DXF pairs, a group code line and then its value line:
// header, blocks, entities, end mark. The blocks are written before the inserts that name them.
// All random numbers come from one generator passed by reference, so each draw moves it on, and
// adding or dropping one changes the values after it.
inline std::string Num(std::mt19937& rng, double lo, double hi)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", std::uniform_real_distribution<double>(lo, hi)(rng));
    return b;
}
}  // namespace dxfdetail

inline std::string MakeDxf(int n)
{
    std::mt19937 rng(7);
    std::string d = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
    const char* blocks[] = {"BOLT", "PAD", "MARK"};
    for (const char* name : blocks) {
        d += std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\n" + name + "\n";
        d += "0\nCIRCLE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n1.5\n";
        d += "0\nLINE\n8\n0\n10\n-2.0\n20\n0.0\n30\n0.0\n11\n2.0\n21\n0.0\n31\n0.0\n";
        d += "0\nLINE\n8\n0\n10\n0.0\n20\n-2.0\n30\n0.0\n11\n0.0\n21\n2.0\n31\n0.0\n";
        d += "0\nARC\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n40\n2.5\n50\n30.0\n51\n150.0\n";
        d += "0\nENDBLK\n8\n0\n";
    }
    d += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    // Writes a point as two pairs, y's code being x's plus 10: xy(11) gives codes 11 and 21. The z
    // pair is left to the caller.
    auto xy = [&](int code) {
        return std::to_string(code) + "\n" + dxfdetail::Num(rng, 0, 400) + "\n" + std::to_string(code + 10) + "\n" +
               dxfdetail::Num(rng, 0, 300) + "\n";
    };
    for (int i = 0; i < n; ++i) {
        // The remainder sets the mix: of every 12 entities three are lines and two are
        // LWPOLYLINEs.
        switch (i % 12) {
            case 0:
            case 1:
            case 2:
                d += "0\nLINE\n8\nCUT\n" + xy(10) + "30\n0.0\n" + xy(11) + "31\n0.0\n";
                break;
            case 3:
                // The start lies in 0 to 180 and the end in 180 to 360, so the sweep does not pass
                // through 0 degrees.
                d += "0\nARC\n8\nCUT\n" + xy(10) + "30\n0.0\n40\n" + dxfdetail::Num(rng, 0.5, 8) + "\n50\n" +
                     dxfdetail::Num(rng, 0, 180) + "\n51\n" + dxfdetail::Num(rng, 180, 360) + "\n";
                break;
            case 4:
                d += "0\nCIRCLE\n8\nCUT\n" + xy(10) + "30\n0.0\n40\n" + dxfdetail::Num(rng, 0.5, 8) + "\n";
                break;
            case 5:
            case 6: {
                // Code 90 announces the vertex count and must match the loop's 6; flag 1 closes
                // the outline. Odd vertices get a bulge, so straight and curved segments
                // alternate.
                d += "0\nLWPOLYLINE\n8\nCUT\n90\n6\n70\n1\n";
                for (int k = 0; k < 6; ++k)
                    d += xy(10) + "42\n" + (k % 2 ? dxfdetail::Num(rng, -0.8, 0.8) : std::string("0.0")) + "\n";
                break;
            }
            case 7:
                // The vertices follow as entities of their own up to SEQEND, and do not count
                // towards n.
                d += "0\nPOLYLINE\n8\nCUT\n66\n1\n70\n0\n";
                for (int k = 0; k < 4; ++k)
                    d += "0\nVERTEX\n8\nCUT\n" + xy(10) + "42\n" + (k == 1 ? dxfdetail::Num(rng, 0.1, 0.6) : "0.0") +
                         "\n";
                d += "0\nSEQEND\n8\nCUT\n";
                break;
            case 8:
                // Codes 11 and 21 are the major axis relative to the centre; x is at least 1, so
                // its length is never zero.
                d += "0\nELLIPSE\n8\nCUT\n" + xy(10) + "30\n0.0\n11\n" + dxfdetail::Num(rng, 1, 6) + "\n21\n" +
                     dxfdetail::Num(rng, 0, 3) + "\n31\n0.0\n40\n0.5\n41\n0.0\n42\n6.283185\n";
                break;
            case 9:
                // Here i is 9, 21, 33 and so on: 9 gives a spline, 21 a solid, in turn.
                if (i % 24 == 9) {
                    // The counts must agree: 4 control points plus degree 3 plus 1 make 8 knots.
                    d += "0\nSPLINE\n8\nCUT\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n";
                    for (const char* k : {"0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "1.0"})
                        d += std::string("40\n") + k + "\n";
                    for (int k = 0; k < 4; ++k)
                        d += xy(10) + "30\n0.0\n";
                } else {
                    d += "0\nSOLID\n8\nCUT\n" + xy(10) + "30\n0.0\n" + xy(11) + "31\n0.0\n" + xy(12) + "32\n0.0\n" +
                         xy(13) + "33\n0.0\n";
                }
                break;
            case 10:
                if (i % 24 == 10)
                    d += "0\nTEXT\n8\nTEXT\n" + xy(10) + "30\n0.0\n40\n2.5\n1\nSN" + std::to_string(i) + "\n50\n" +
                         dxfdetail::Num(rng, 0, 90) + "\n";
                else
                    d += "0\nMTEXT\n8\nTEXT\n" + xy(10) + "30\n0.0\n40\n1.8\n1\nLOT\\P" + std::to_string(i) + "\n";
                break;
            default:
                // The x and y scales are drawn separately, so the block's circle and arc are
                // generally stretched unevenly.
                d += std::string("0\nINSERT\n8\n0\n2\n") + blocks[i % 3] + "\n" + xy(10) + "30\n0.0\n41\n" +
                     dxfdetail::Num(rng, 0.5, 2) + "\n42\n" + dxfdetail::Num(rng, 0.5, 2) + "\n50\n" +
                     dxfdetail::Num(rng, 0, 360) + "\n";
                break;
        }
    }
    // With n zero or less the loop adds nothing, and the entities section is closed empty.
    return d + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace kvttest
