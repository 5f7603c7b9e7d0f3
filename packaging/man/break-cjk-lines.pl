#!/usr/bin/perl
# Readies a Chinese manual page for groff, which breaks lines only at spaces:
# a break point (\:) after every Chinese character but before the punctuation
# that may not begin a line, and no space where a line of Chinese text goes on
# in Chinese on the next source line (\c).
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));

my $cjk = qr/[\x{3000}-\x{9FFF}\x{FF00}-\x{FFEF}\x{201C}\x{201D}]/;
my $no_line_start = qr/[\x{3001}\x{3002}\x{FF0C}\x{FF1A}\x{FF1B}\x{FF09}\x{FF01}\x{FF1F}\x{201D}]/;

my @lines = <STDIN>;
for my $i (0 .. $#lines) {
    my $text = $lines[$i] !~ /^\./;
    my $next = $i < $#lines ? $lines[$i + 1] : "";
    my $joins = $text && $lines[$i] =~ /$cjk\n\z/ && $next =~ /^$cjk/;
    $lines[$i] =~ s/($cjk)(?!$no_line_start)/$1\\:/g;
    $lines[$i] =~ s/\n\z/\\c\n/ if $joins;
}
print @lines;
