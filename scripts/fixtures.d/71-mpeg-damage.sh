# MPEG files as damaged captures and other muxers leave them.
#
# - Program and system streams whose marker bits are cleared (nothing else):
#   an MPEG-2 program stream (-f vob, MP2 audio) and a VCD, their pack and
#   system headers' markers; a VCD, its packets' PTS/DTS markers. FFmpeg
#   reads them all as if whole.
# - An H.264 transport stream with one IDR picture (its only SPS/PPS) whose
#   PMTs in the first two thirds (version 0, long after its audio is known)
#   leave the video out; the later ones (version 1) add it.
# - An MPEG-1 elementary stream whose first P picture of its second group
#   has coding type 0: FFmpeg drops that picture alone.
# - MPEG-1 video in AVI (FFmpeg's FourCC mpg1) and MPEG-2 video in AVI
#   under the FourCCs MPEG, MMES and "DVR ".
#
# Oracles: packets, streams and frames; the first video stream's bytes as
# FFmpeg copies them (FILE.video.md5) for the program and system streams;
# framemd5 for the AVI files.

# Clears marker bits in a program or system stream, walked unit by unit by
# the lengths: $1 is a comma list of packs (pack headers), system (system
# headers) and pes (MPEG-1 packets' PTS/DTS).
clear_markers() {
  perl -e '
    use strict;
    my %what = map { $_ => 1 } split /,/, shift;
    local $/;
    my $d = <STDIN>;
    my $n = length $d;
    my $clear = sub { my ($at, $mask) = @_; substr($d, $at, 1) = chr(ord(substr($d, $at, 1)) & ~$mask & 0xFF); };
    my $p = 0;
    while ($p + 6 <= $n) {
      if (substr($d, $p, 3) ne "\0\0\1") { $p++; next; }
      my $code = ord substr($d, $p + 3, 1);
      if ($code == 0xB9) { $p += 4; next; }
      if ($code == 0xBA) {
        if ((ord(substr($d, $p + 4, 1)) & 0xC0) == 0x40) {
          if ($what{packs}) { $clear->($p + 4, 0x04); $clear->($p + 6, 0x04); $clear->($p + 8, 0x04);
                              $clear->($p + 9, 0x01); $clear->($p + 12, 0x03); }
          $p += 14 + (ord(substr($d, $p + 13, 1)) & 7);
        } else {
          if ($what{packs}) { $clear->($p + 4, 0x01); $clear->($p + 6, 0x01); $clear->($p + 8, 0x01);
                              $clear->($p + 9, 0x80); $clear->($p + 11, 0x01); }
          $p += 12;
        }
        next;
      }
      my $length = unpack "n", substr($d, $p + 4, 2);
      if ($code == 0xBB && $what{system}) { $clear->($p + 6, 0x80); $clear->($p + 8, 0x01); $clear->($p + 10, 0x20); }
      if ($code >= 0xC0 && $code <= 0xEF && $what{pes}) {
        my $q = $p + 6;
        $q++ while ord(substr($d, $q, 1)) == 0xFF;
        $q += 2 if (ord(substr($d, $q, 1)) & 0xC0) == 0x40;
        my $t = ord(substr($d, $q, 1)) >> 4;
        for my $s ($t == 2 ? (0) : $t == 3 ? (0, 5) : ()) { $clear->($q + $s + $_, 0x01) for (0, 2, 4); }
      }
      $p += 6 + $length;
    }
    print $d;
  ' "$1"
}

$FF $V $A -t 1 -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -c:a mp2 $BX -f vob whole.vob
clear_markers packs,system <whole.vob >ps_mp2_broken_markers.vob
$FF $V $A -t 1 -pix_fmt yuv420p -target pal-vcd $BX whole.mpg
clear_markers packs,system <whole.mpg >vcd_broken_pack_markers.mpg
clear_markers pes <whole.mpg >vcd_broken_pes_markers.mpg
rm whole.vob whole.mpg

# Rewrites the PMT sections (one per packet) of a transport stream: those
# before byte $1 lose the entry of PID $2 and keep version 0, the later ones
# get version 1.
late_pmt_entry() {
  perl -e '
    use strict;
    my ($cut, $pid) = @ARGV;
    my @crc;
    for my $i (0 .. 255) {
      my $c = $i << 24;
      for (1 .. 8) { $c = $c & 0x80000000 ? (($c << 1) ^ 0x04C11DB7) & 0xFFFFFFFF : ($c << 1) & 0xFFFFFFFF; }
      $crc[$i] = $c;
    }
    my $crc32 = sub {
      my $c = 0xFFFFFFFF;
      $c = (($c << 8) & 0xFFFFFFFF) ^ $crc[(($c >> 24) ^ $_) & 0xFF] for unpack "C*", shift;
      return $c;
    };
    local $/;
    my $d = <STDIN>;
    for (my $p = 0; $p + 188 <= length $d; $p += 188) {
      my $packet = substr($d, $p, 188);
      next unless (unpack("n", substr($packet, 1, 2)) & 0x4000) && ord(substr($packet, 5, 1)) == 0x02;
      my $at = 5 + ord(substr($packet, 4, 1));
      my $length = unpack("n", substr($packet, $at + 1, 2)) & 0xFFF;
      my $section = substr($packet, $at, 3 + $length - 4);
      my $infoLength = unpack("n", substr($section, 10, 2)) & 0xFFF;
      my $body = substr($section, 0, 12 + $infoLength);
      my $entries = "";
      for (my $e = 12 + $infoLength; $e + 5 <= length $section;) {
        my $esLength = unpack("n", substr($section, $e + 3, 2)) & 0xFFF;
        my $entry = substr($section, $e, 5 + $esLength);
        $entries .= $entry unless $p < $cut && (unpack("n", substr($entry, 1, 2)) & 0x1FFF) == $pid;
        $e += 5 + $esLength;
      }
      $section = $body . $entries;
      substr($section, 1, 2) = pack "n", 0xB000 | (length($section) + 4 - 3);
      substr($section, 5, 1) = chr(0xC1 | (($p < $cut ? 0 : 1) << 1));
      $section .= pack "N", $crc32->($section);
      substr($packet, $at) = $section . ("\xFF" x (188 - $at - length $section));
      substr($d, $p, 188) = $packet;
    }
    print $d;
  ' "$1" "$2"
}

$FF -f lavfi -i testsrc2=size=176x144:rate=25 $A -t 2 -pix_fmt yuv420p -c:v libx264 -g 1000 -bf 2 -c:a mp2 \
  $BX -f mpegts whole.ts
late_pmt_entry $(($(stat -c %s whole.ts) * 2 / 3 / 188 * 188)) 256 <whole.ts >ts_h264_late_pmt_video.ts
rm whole.ts

# The first P picture of the second group gets coding type 0.
$FF $V -t 2 -pix_fmt yuv420p -c:v mpeg1video -g 12 -bf 2 $BX -f mpeg1video whole.m1v
perl -e '
  local $/;
  my $d = <STDIN>;
  my $i = 0;
  my $groups = 0;
  while (($i = index($d, "\0\0\1", $i)) >= 0 && $i + 6 <= length $d) {
    my $code = ord substr($d, $i + 3, 1);
    $groups++ if $code == 0xB8;
    if ($code == 0 && $groups == 2 && ((ord(substr($d, $i + 5, 1)) >> 3) & 7) == 2) {
      substr($d, $i + 5, 1) = chr(ord(substr($d, $i + 5, 1)) & ~0x38 & 0xFF);
      last;
    }
    $i += 3;
  }
  print $d;
' <whole.m1v >ves_mpeg1_lost_p.m1v
rm whole.m1v

$FF $V -t 1 -pix_fmt yuv420p -c:v mpeg1video -g 12 -bf 2 $BX -f avi avi_mpeg1.avi
for tag in MPEG MMES DVR; do
  $FF $V -t 0.6 -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -vtag "$(printf '%-4s' $tag)" $BX -f avi "avi_mpeg2_$tag.avi"
done

for f in ps_mp2_broken_markers.vob vcd_broken_pack_markers.mpg vcd_broken_pes_markers.mpg ts_h264_late_pmt_video.ts; do
  oracle_packets "$f"
  oracle_streams "$f"
  oracle_frames "$f"
done
# FFmpeg's stream copy of the transport stream's video fails: the stream's
# size is not known when the copy starts.
for f in ps_mp2_broken_markers.vob vcd_broken_pack_markers.mpg vcd_broken_pes_markers.mpg; do oracle_video_md5 "$f"; done
oracle_packets ves_mpeg1_lost_p.m1v
oracle_frames ves_mpeg1_lost_p.m1v
oracle_shown ves_mpeg1_lost_p.m1v
for f in avi_mpeg1.avi avi_mpeg2_MPEG.avi avi_mpeg2_MMES.avi avi_mpeg2_DVR.avi; do
  oracle_frames "$f"
  oracle_streams "$f"
  oracle_framemd5 "$f"
done
