#pragma once
// A real-to-complex FFT of fixed size in single precision (FFTW). Planning is serialised
// (FFTW's planner is not thread-safe); each object runs its own plan on its own buffers.
#include <cstddef>

class FftwRealFft {
public:
    explicit FftwRealFft(int size);
    ~FftwRealFft();
    FftwRealFft(const FftwRealFft&) = delete;
    FftwRealFft& operator=(const FftwRealFft&) = delete;

    int Size() const { return m_size; }
    // The input buffer, Size() floats; fill it, then Execute.
    float* Input() { return m_in; }
    // Runs the transform and writes |X[k]| * scale for k = 0 .. Size()/2 - 1.
    void Magnitudes(float* out, float scale);

private:
    int m_size;
    float* m_in = nullptr;
    void* m_out = nullptr;   // fftwf_complex[size/2 + 1]
    void* m_plan = nullptr;  // fftwf_plan
};
