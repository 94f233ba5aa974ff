// The arrow's travel: column and origin x move together but are limited independently.

#include <gtest/gtest.h>

#include <array>

#include "interpretation/arrow.h"
#include "records/heap_record.h"

namespace korvelan {
namespace {

struct Arrow {
    explicit Arrow(float startX, float endX) {
        profile.startX = startX;
        profile.endX = endX;
        travel = prepareArrow(cursor, picture, profile);
    }
    // One key press as the run handles it: the step, then the draw step's column limit.
    void right(int times = 1) {
        for (int i = 0; i < times; ++i) {
            stepArrowRight(cursor, travel);
            limitArrowColumn(cursor);
        }
    }
    void left(int times = 1) {
        for (int i = 0; i < times; ++i) {
            stepArrowLeft(cursor, travel);
            limitArrowColumn(cursor);
        }
    }
    std::array<std::uint8_t, 142> picture{1, 2, 3};
    HeapRecord<ProfileData> profileRecord;
    ProfileData& profile = *profileRecord;
    ArrowCursor cursor;
    ArrowTravel travel;
};

TEST(Arrow, ColumnStopsAt632WhileTheOriginGoesOnToTheEndOfTheProfile) {
    Arrow a(0, 443);
    EXPECT_EQ(a.cursor.pixelX, 200.0f);
    EXPECT_EQ(a.travel.originX, 0.0f);
    EXPECT_EQ(a.travel.metresPerPixel, 1.0f);
    a.right(43);
    EXPECT_EQ(a.cursor.pixelX, 630.0f);
    EXPECT_EQ(a.travel.originX, 430.0f);
    a.right();  // the 44th press
    EXPECT_EQ(a.cursor.pixelX, 632.0f);
    EXPECT_EQ(a.travel.originX, 440.0f);
    a.right();  // the 45th
    EXPECT_EQ(a.cursor.pixelX, 632.0f);
    EXPECT_EQ(a.travel.originX, 443.0f);
    a.right(3);
    EXPECT_EQ(a.travel.originX, 443.0f);
    // Back left the offset stays until the column stops at 200.
    a.left(44);
    EXPECT_EQ(a.cursor.pixelX, 200.0f);
    EXPECT_EQ(a.travel.originX, 3.0f);
    a.left();
    EXPECT_EQ(a.cursor.pixelX, 200.0f);
    EXPECT_EQ(a.travel.originX, 0.0f);
}

TEST(Arrow, SpeedKeysSetPixelsPerPress) {
    Arrow a(100, 986);  // 2 m per pixel
    EXPECT_EQ(a.travel.metresPerPixel, 2.0f);
    EXPECT_TRUE(setArrowSpeed(a.travel, '1'));
    a.right();
    EXPECT_EQ(a.cursor.pixelX, 201.0f);
    EXPECT_EQ(a.travel.originX, 102.0f);
    EXPECT_TRUE(setArrowSpeed(a.travel, '9'));
    a.right();
    EXPECT_EQ(a.cursor.pixelX, 210.0f);
    EXPECT_EQ(a.travel.originX, 120.0f);
    EXPECT_TRUE(setArrowSpeed(a.travel, '0'));
    EXPECT_EQ(a.travel.speed, 10.0f);
    for (const int other : {int{'a'}, int{'P'}, 333, 27})
        EXPECT_FALSE(setArrowSpeed(a.travel, other));
    EXPECT_EQ(a.travel.speed, 10.0f);
}

TEST(Arrow, PreparedAndParked) {
    Arrow a(5, 10);
    EXPECT_EQ(a.cursor.image[0], 1);
    EXPECT_EQ(a.cursor.image[2], 3);
    // The 142 bytes of the picture, then zero bytes up to 240.
    a.cursor.image[200] = 7;
    a.picture[141] = 9;
    a.travel = prepareArrow(a.cursor, a.picture, a.profile);
    EXPECT_EQ(a.cursor.image[141], 9);
    EXPECT_EQ(a.cursor.image[200], 0);
    // A run that starts again starts at the left end with speed 10.
    a.travel.speed = 3;
    a.right(5);
    a.travel = prepareArrow(a.cursor, a.picture, a.profile);
    EXPECT_EQ(a.cursor.pixelX, 200.0f);
    EXPECT_EQ(a.travel.originX, 5.0f);
    EXPECT_EQ(a.travel.speed, 10.0f);
    parkArrow(a.cursor);
    EXPECT_EQ(a.cursor.pixelX, 610.0f);
    EXPECT_EQ(a.cursor.baseRow, 30);
}

TEST(Arrow, ReadoutHasTwoDecimalsInSixCharactersThenTwoBlanks) {
    EXPECT_EQ(originReadout(12.5f), " 12.50  ");
    EXPECT_EQ(originReadout(999.99f), "999.99  ");
    EXPECT_EQ(originReadout(-99.99f), "-99.99  ");
    // Wider values lose decimals, then the point, before asterisks.
    EXPECT_EQ(originReadout(1000.0f), "1000.0  ");
    EXPECT_EQ(originReadout(-100.0f), "-100.0  ");
    EXPECT_EQ(originReadout(512340.0f), "512340  ");
    EXPECT_EQ(originReadout(1.0e6f), "******  ");
}

}  // namespace
}  // namespace korvelan
