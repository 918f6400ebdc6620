// Three records of a wave list for the jitter sequence: designed jitter of 1 %, silence (in
// which no period is found) and designed jitter of 2 %, each measured from 100 to 900 ms.
#pragma once

#include "tests/ScratchFolder.h"
#include "tests/wavefile/WaveBytes.h"
#include "wave/MultiCh.h"
#include "wavefile/WFileLst.h"
#include "wavefile/WaveFileReader.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vk27::test {

class TJitterRecords {
public:
    // Files are written first, then the reader and list are joined into a set, and the list is
    // opened last because it refers to the files by path.
    TJitterRecords()
    {
        const std::string fixtures = std::string(VK27_TIMEDOMAIN_FIXTURES) + "/jitter/";
        std::filesystem::copy_file(fixtures + "jitter_1p0.wav", Scratch / "first.wav");
        std::filesystem::copy_file(fixtures + "jitter_2p0.wav", Scratch / "third.wav");
        // 16000 samples of 0.0625 ms last 1000 ms, enough to cover the measured 100 to 900 ms.
        const std::vector<std::int16_t> silence(16000, 0);
        Write(Scratch / "second.wav",
              WaveBlock({"NSAMP=16000", "NCHAN=1", "sample_ms=0.0625"}) + Words(silence));
        std::string list = "VK27WaveList\r\n";
        for (const char* name : {"first.wav", "second.wav", "third.wav"})
            list += "100 900 " + (Scratch / name) + "\r\n";
        Write(Scratch / "takes.lst", list);
        Reader = New<TWaveFileReader>(DefaultWaveReadEnv());
        TMultiChPorts ports;
        ports.Reader = Reader.Get();
        TRef<TWaveFileList> waveList = New<TWaveFileList>(Reader.Get());
        ports.WaveList = waveList.Get();
        Set = New<TMultiCh>(ports);
        // The result is kept in a member because a constructor cannot return it; the test fixture
        // checks it.
        Opened = Set->OpenWaveList((Scratch / "takes.lst").c_str());
    }

    static std::string Read(const std::string& name)
    {
        // Binary mode keeps the CR LF pairs that Lines looks for. A file that cannot be opened
        // reads as empty.
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before anything reads the file.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    /// The CR LF lines of text.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t from = 0;
        // Text after the last CR LF is dropped: "a\r\nb" gives just "a", so an unfinished line is
        // not counted.
        for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
            lines.push_back(text.substr(from, at - from));
        return lines;
    }

    // Declared first, so it is built before Reader and Set and destroyed after them.
    TScratchFolder Scratch;
    TRef<TWaveFileReader> Reader;
    TRef<TMultiCh> Set;
    bool Opened = false;
};

} // namespace vk27::test
