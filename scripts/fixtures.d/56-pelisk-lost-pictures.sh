# A transport stream that lost pictures: ts_mpeg2_mp2.ts with the 100
# packets from the one that starts the PES packet of the picture with PTS
# 183600 up to the one that starts the next picture's (PTS 194400) cut out,
# so the pictures with PTS 183600, 176400 and 180000 are gone and the time
# stamps after the cut jump by three picture periods.
head -c 147016 ts_mpeg2_mp2.ts >ts_mpeg2_lost_pictures.ts
tail -c +165817 ts_mpeg2_mp2.ts >>ts_mpeg2_lost_pictures.ts
oracle_packets ts_mpeg2_lost_pictures.ts
oracle_streams ts_mpeg2_lost_pictures.ts
