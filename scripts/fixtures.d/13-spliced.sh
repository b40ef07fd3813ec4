# A transport stream spliced onto itself: the video PID of ts_mpeg2_mp2.ts
# ends on the continuity counter it starts with, so across the seam the
# counter repeats while the bytes change (new data, not a duplicate packet).
cat ts_mpeg2_mp2.ts ts_mpeg2_mp2.ts >ts_mpeg2_mp2_spliced.ts
oracle_packets ts_mpeg2_mp2_spliced.ts
oracle_streams ts_mpeg2_mp2_spliced.ts
oracle_frames ts_mpeg2_mp2_spliced.ts
