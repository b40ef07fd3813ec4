# Streams whose audio starts halfway through the file: the tests end their
# pre-scan before the first audio packet, as the analyser's pre-scan ends
# before audio that starts late in a long recording, and the audio must
# still be parsed from its first frame. 4 s of video, audio from 2 s.
LATE="-itsoffset 2 $A -t 4 -map 0:v -map 1:a -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -c:a mp2"
$FF $V $LATE $BX -f vob ps_mp2_late_audio.vob
$FF $V $LATE $BX -f mpegts ts_mpeg2_mp2_late_audio.ts
for f in ps_mp2_late_audio.vob ts_mpeg2_mp2_late_audio.ts; do
  oracle_packets $f
  oracle_streams $f
  oracle_frames $f
done
