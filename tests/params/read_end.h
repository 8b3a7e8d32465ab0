#pragma once
// How a page's run of reads ends on a line that answers none of them: the bounded wait for the
// answers (short pauses, each followed by an event pump) and the parameter window's caption
// saying how many values did not arrive, at the fixtures' time of day ("14:05:09").
#include "link/sequence.h"
#include "support/memory_line.h"

#include <string>
#include <vector>

inline std::vector<std::string> unansweredWaitRows() {
    return answerWaitRows(readAnswersWaitMs);
}

inline std::string notArrivedCaption(int values) {
    return readsNotArrivedText.arg(values).toStdString() + "14:05:09";
}

// The wait and the caption as rows.
inline std::vector<std::string> unansweredReadEnd(int values) {
    std::vector<std::string> rows = unansweredWaitRows();
    rows.push_back("caption " + notArrivedCaption(values));
    return rows;
}
