/*
 * Builds the repeated marker text of multi-row statements, one row's list first and then its
 * copies; zero rows give empty text.
 */
#include "data/store/statement_batches.h"

namespace zor {

std::string parameterMarkers(std::size_t count) {
    std::string out;
    // Room for "?, " per marker: three markers fill 7 of 9 bytes.
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) out.append(i ? ", ?" : "?");
    return out;
}

std::string valueLists(std::size_t rows, std::size_t width) {
    // Appended, not concatenated: GCC 12 warns falsely about "(" + text.
    std::string one(1, '(');
    one.append(parameterMarkers(width)).append(")");
    return valueLists(rows, one);
}

std::string valueLists(std::size_t rows, const std::string& one) {
    std::string out;
    out.reserve(rows * (one.size() + 2));
    for (std::size_t i = 0; i < rows; ++i) out.append(i ? ", " : "").append(one);
    return out;
}

}  // namespace zor
