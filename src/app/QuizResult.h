#pragma once
// What a finished game hands to the online services with "Submit Results".
#include <ctime>
#include <string>

struct QuizResult {
    std::string identifier;  // "QUIZ|total:penalty:bonus", times in ms
    int score = 0;
    int trackCount = 0;      // eligible library tracks
    std::time_t endTime = 0; // seconds since 1970
};
